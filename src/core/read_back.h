#pragma once
// The read-back check of a safe write, on the file's bytes as they come in chunks: they must
// be the rendered document byte for byte, load as a save (every required section) and hold
// every override as the value of its key. Holds the chunk and the start of a line split
// between two chunks; the rest of a long line (a storage value of many megabytes) is checked
// as it streams past, never held.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "core/save_document.h"

namespace qm {

inline constexpr const char* read_back_mismatch = "Read-back check did not match; nothing written.";

class ReadBackCheck {
  public:
    // `doc` must stay unchanged while the check runs: its pieces are compared in place.
    // `line_head`: how much of a line split between chunks is held (at least what its kind,
    // key and section name need); the rest streams past.
    explicit ReadBackCheck(const SaveDocument& doc, std::size_t line_head = 64 * 1024);
    // The next bytes of the file, split anywhere.
    void take(std::string_view chunk);
    // After the last chunk: "Read-back check failed: {the loader's message}" for a missing
    // section, read_back_mismatch for any other difference.
    Status finish();

  private:
    void compare(std::string_view chunk);
    void scan(std::string_view lines);
    void on_value(std::string_view key, std::string_view value);
    std::size_t wanted_in_group(std::string_view key) const;
    void line_part(std::string_view part);
    void stream_value();
    void compare_value(std::string_view part, std::size_t at);
    void line_end();

    std::vector<std::string_view> pieces_;  // the rendered file
    std::size_t piece_ = 0;                 // where the next byte is due
    std::size_t offset_ = 0;
    bool same_ = true;

    std::vector<std::pair<std::string_view, std::string_view>> wanted_;  // doc's overrides
    std::vector<ValueText> values_;                                      // their values
    std::vector<std::optional<bool>> matched_;  // by the last line of each key
    std::size_t group_begin_ = 0;               // the wanted entries of the current section
    std::size_t group_end_ = 0;
    bool in_section_ = false;
    std::array<bool, required_sections.size()> seen_{};
    // A line whose end has not come yet: its head, and what the line rules need of the rest.
    struct OpenLine {
        std::string head;  // its first head_limit_ bytes
        std::size_t size = 0;
        std::size_t trailing_crs = 0;
        char last = 0;  // its last byte other than CR
        // Past the head: the wanted entry its value is compared with as it streams, where
        // that value begins in the line, and whether it matches so far.
        std::size_t value_of = no_entry;
        std::size_t value_at = 0;
        bool value_same = true;
    };
    static constexpr std::size_t no_entry = static_cast<std::size_t>(-1);
    std::size_t head_limit_ = 0;
    OpenLine open_;
};

}  // namespace qm
