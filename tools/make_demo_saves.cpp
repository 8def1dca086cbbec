// Writes the demo saves in examples/saves: Save1.ini (CR LF), Save2.ini (LF) and
// battlesave.ini (CR LF). The output depends only on this file, so running it again
// gives the same bytes.
//
//   make_demo_saves [output folder]   (default: the source tree's examples/saves)
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/value_blob.h"

namespace {

using qm::Bytes;

// A record stream: the 12-byte header, then tagged entries, all little-endian.
class Stream {
  public:
    // The header is the marker, the stream's kind (1, 2 or 3 below) and a zero word, 12 bytes in
    // all.
    explicit Stream(std::uint32_t kind) {
        put(0x00010203, 4);  // format marker
        put(kind, 4);
        put(0, 4);
    }
    // Tag 0, then the 8 bytes of the double's IEEE-754 bits, so whole numbers such as chapters and
    // ids are stored as doubles too.
    Stream& number(double value) {
        put(0, 4);
        put(std::bit_cast<std::uint64_t>(value), 8);
        return *this;
    }
    // Tag 1, a 4-byte length, then the bytes unchanged with no terminator, so a Latin-1 0xED stays
    // a single byte.
    Stream& text(std::string_view latin1) {
        put(1, 4);
        put(latin1.size(), 4);
        bytes_.insert(bytes_.end(), latin1.begin(), latin1.end());
        return *this;
    }
    // Hex of every byte written so far, header included.
    std::string hex() const { return qm::encode_hex(bytes_); }

  private:
    // Little-endian: the marker 0x00010203 is written as 03 02 01 00.
    void put(std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    Bytes bytes_;
};

// std::mt19937's sequence is fixed by the standard; distributions are not, so draw by hand.
class Dice {
  public:
    explicit Dice(std::uint32_t seed) : rng_(seed) {}
    // Both ends are included: roll(0, 3) takes the generator's output mod 4 and yields 0 to 3.
    int roll(int low, int high) {
        return low + static_cast<int>(rng_() % static_cast<std::uint32_t>(high - low + 1));
    }

  private:
    std::mt19937 rng_;
};

// Latin-1 class names; "Palad\xEDn" carries the byte 0xED (i with acute accent).
constexpr std::array<std::string_view, 10> class_names = {
    "Knight", "Palad\xEDn", "Mage",     "Archer",  "Cleric",
    "Rogue",  "Berserker",  "Sentinel", "Warlock", "Ranger"};

// `seed` fixes the whole dice sequence for one file; each unit's level is drawn from `level_low`
// to `level_high`, inclusive.
struct SaveSpec {
    std::string file_name;
    std::string eol;
    std::uint32_t seed;
    double gold;
    int chapter;
    int level_low;
    int level_high;
};

// The rolls happen in a fixed order on the shared dice, so changing their order or count changes
// every later value in the file.
std::string character_value(Dice& dice, int index, const SaveSpec& shape) {
    const int level = dice.roll(shape.level_low, shape.level_high);
    Stream s(2);
    s.text("unit").number(index).number(1);  // index, recruited
    s.text("stats");
    // Data order: HP STR SPD DEF DEX MAG FOR MAS LCK.
    s.number(18 + level * 2 + dice.roll(0, 6));
    // The eight stats after HP. At level 10, for example, each one falls between 11 and 19.
    for (int i = 0; i < 8; ++i) s.number(4 + level + dice.roll(-3, 5));
    s.text("growths");
    // Growths are fractions from 0.10 to 0.90.
    for (int i = 0; i < 9; ++i) s.number(dice.roll(10, 90) / 100.0);
    s.text("info").number(level).number(dice.roll(1, 3)).number(dice.roll(0, 99));
    s.text(class_names[static_cast<std::size_t>(index) % class_names.size()]);
    s.text("items");
    // Only the first two item slots hold ids, from 320 to 400; the other three are 0.
    for (int i = 0; i < 5; ++i) s.number(i < 2 ? 320 + dice.roll(0, 80) : 0);
    s.text("skills").number(dice.roll(0, 4)).number(dice.roll(0, 4));
    return s.hex();
}

std::string storage_value(Dice& dice) {
    Stream s(3);
    for (int i = 0; i < 540; ++i) {
        // Only the first 120 of the 540 slots can be filled, each with a chance of 3 in 4. Ids run
        // from 320 to 430.
        const bool filled = i < 120 && dice.roll(0, 3) != 0;
        s.number(filled ? 320 + dice.roll(0, 110) : 0);
    }
    return s.hex();
}

// A single Dice serves every section in file order, so the same spec always gives the same text.
std::string save_text(const SaveSpec& shape) {
    Dice dice(shape.seed);
    std::string out;
    const auto line = [&](std::string_view text) {
        out += text;
        out += shape.eol;
    };
    const auto value = [&](int key, const std::string& hex) {
        // Each entry is written as key="hex".
        line(std::to_string(key) + "=\"" + hex + "\"");
    };

    line("[Game Data]");
    value(0, Stream(1).number(shape.chapter).number(shape.gold).text("Normal").number(1).hex());
    value(1, Stream(1)
                 .text("chapter")
                 .number(shape.chapter)
                 .text("turns")
                 .number(dice.roll(200, 900))
                 .hex());
    value(2, Stream(1).text("playtime").number(dice.roll(20000, 90000)).hex());
    line("[Characters]");
    // 31 characters, with indices 0 to 30.
    for (int index = 0; index <= 30; ++index) value(index, character_value(dice, index, shape));
    line("[Storage]");
    // 540 matches the slot count written by storage_value.
    value(0, Stream(3).text("convoy").number(540).hex());
    value(1, storage_value(dice));
    line("[Options]");
    line("0=\"1\"");
    line("1=\"0.8\"");
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path folder =
        argc > 1 ? std::filesystem::path(argv[1])
                 : std::filesystem::path(QUILLMERE_SOURCE_DIR) / "examples" / "saves";
    const SaveSpec saves[] = {
        {"Save1.ini", "\r\n", 1, 12500, 7, 5, 14},
        {"Save2.ini", "\n", 2, 48210, 19, 14, 26},
        {"battlesave.ini", "\r\n", 3, 12750, 8, 6, 15},
    };
    std::error_code error;
    // An error here is not reported on its own; it shows up as a failed write below.
    std::filesystem::create_directories(folder, error);
    for (const SaveSpec& shape : saves) {
        const auto path = folder / shape.file_name;
        const std::string text = save_text(shape);
        // Binary mode writes `eol` exactly as given, so Save2.ini keeps bare LF even on Windows.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        file.close();
        // Stops at the first file that fails, leaving any earlier files already written.
        if (!file) {
            std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    return 0;
}
