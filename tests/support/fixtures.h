#pragma once
// Builders for test inputs: record streams, character streams and whole save texts; with
// the temporary folders of temp_dir.h.
//
//   Bytes gold = Records().number(3).number(12500).bytes();
//   SaveSpec shape;                       // 3 characters, 12500 gold, 520 empty slots
//   shape.characters[1].stats[1] = 15;    // STR of character 1 (data order)
//   std::string text = save_text(shape);  // CR LF line endings by default
//   TempDir dir;
//   auto path = dir.write("Save1.ini", text);
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/save_document.h"
#include "core/value_blob.h"
#include "support/temp_dir.h"

namespace qm::test {

// The 12 header bytes every built stream starts with: not all zero, so a test can see
// that they are kept.
Bytes record_header();

// A record stream built entry by entry, after record_header().
class Records {
  public:
    Records& number(double value);           // tag 0, then the binary64
    Records& text(std::string_view latin1);  // tag 1, the length, then the bytes
    Records& repeat(double value, std::size_t count);
    Records& raw(const Bytes& bytes);  // anything else: unknown tags, cut-off entries
    Bytes bytes() const;               // header + entries
    std::string hex() const;           // bytes() as upper-case hex

  private:
    Bytes body_;
};

// One character. The built stream is: "id", index-like number, "stats", the nine stats in
// data order (HP STR SPD DEF DEX MAG FOR MAS LCK), "info", level, middle, EXP, the class
// text (a number 0 in its place when class_name is empty, so the class reads as ""), then
// "skills" and two numbers.
struct CharacterSpec {
    std::array<double, 9> stats{20, 10, 8, 7, 9, 5, 4, 3, 6};  // data order
    double level = 5;
    double info_middle = 0;
    double exp = 42;
    std::optional<std::string> class_name = std::string("Knight");  // Latin-1 bytes
};
Records character_records(const CharacterSpec& shape);

// A key="value" line (no terminator).
std::string value_line(std::string_view key, std::string_view value);

struct Section {
    std::string name;
    std::vector<std::string> lines;  // without terminators
};
// "[name]" and its lines, every line (the last included) followed by `eol`.
std::string save_text(const std::vector<Section>& sections, std::string_view eol = "\r\n");

// A whole valid save: Game Data 0 = (number 3, gold), Characters 0..n-1, Storage 1.
struct SaveSpec {
    double gold = 12500;
    std::vector<CharacterSpec> characters = std::vector<CharacterSpec>(3);
    Records storage = Records().repeat(0, 520);
    std::string eol = "\r\n";
};
std::vector<Section> save_sections(const SaveSpec& shape);  // to adjust before save_text
std::string save_text(const SaveSpec& shape);

// The (section, key) of every value line that differs between two save texts; every other
// line, and every line's terminator, must be the same (a test failure otherwise).
std::set<std::pair<std::string, std::string>> changed_values(const std::string& before,
                                                             const std::string& after);

// parse_save_document on `text` (path "mem.ini"); records a test failure if it is refused.
SaveDocument parsed(std::string text);

// Sets the modification time of a file or folder to a fixed moment an hour before the tests
// began, plus `seconds`, as a change made long ago; returns that time in nanoseconds since
// 1970 as the platform reads it back.
std::int64_t set_time_long_ago(const std::filesystem::path& path, int seconds = 0);

}  // namespace qm::test
