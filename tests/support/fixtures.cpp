/*
 * Builds the byte streams, hex value lines and whole save texts that tests feed to the save code.
 * It also compares two save texts line by line and moves a file's modification time into the past.
 * Records gathers tagged little-endian entries in body_ and puts record_header() in front only in
 * bytes(). character_records and save_sections build value lines from Records, and save_text joins
 * sections with a chosen line ending. Failures are recorded through GoogleTest rather than thrown.
 */
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>

#include "os/identity.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace qm::test {
namespace {

// Appends the low `size` bytes of value, lowest first: 0x0102 with size 4 gives 02 01 00 00.
void put_le(Bytes& out, std::uint64_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

Bytes record_header() {
    return {0x48, 0x44, 0x52, 0x01, 0x00, 0x00, 0x00, 0x02, 0xFE, 0x7F, 0x00, 0x09};
}

// Each number takes 12 bytes: the tag 0 as four bytes, then the double's bit pattern, so values
// such as -0.0 keep their exact bits.
Records& Records::number(double value) {
    put_le(body_, 0, 4);
    put_le(body_, std::bit_cast<std::uint64_t>(value), 8);
    return *this;
}

// The byte count comes before the bytes: "id" becomes 01 00 00 00, then 02 00 00 00, then the two
// letters, 10 bytes in all.
Records& Records::text(std::string_view latin1) {
    put_le(body_, 1, 4);
    put_le(body_, latin1.size(), 4);
    body_.insert(body_.end(), latin1.begin(), latin1.end());
    return *this;
}

Records& Records::repeat(double value, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) number(value);
    return *this;
}

Records& Records::raw(const Bytes& bytes) {
    body_.insert(body_.end(), bytes.begin(), bytes.end());
    return *this;
}

Bytes Records::bytes() const {
    Bytes out = record_header();
    out.insert(out.end(), body_.begin(), body_.end());
    return out;
}

std::string Records::hex() const {
    return encode_hex(bytes());
}

Records character_records(const CharacterSpec& shape) {
    Records records;
    records.text("id").number(7).text("stats");
    for (const double stat : shape.stats) records.number(stat);
    records.text("info").number(shape.level).number(shape.info_middle).number(shape.exp);
    // A missing class_name still takes one entry, a number 0, so the entries after it stay at the
    // same positions.
    if (shape.class_name)
        records.text(*shape.class_name);
    else
        records.number(0);
    records.text("skills").number(2).number(11);
    return records;
}

std::string value_line(std::string_view key, std::string_view value) {
    std::string line(key);
    line += "=\"";
    line += value;
    line += '"';
    return line;
}

std::string save_text(const std::vector<Section>& sections, std::string_view eol) {
    std::string text;
    for (const Section& section : sections) {
        text += "[" + section.name + "]";
        text += eol;
        for (const std::string& line : section.lines) {
            text += line;
            text += eol;
        }
    }
    return text;
}

std::vector<Section> save_sections(const SaveSpec& shape) {
    // The gold comes second, after the number 3 in the same stream; characters are keyed by their
    // decimal index (0, 1, 2 for the default three).
    Section game{"Game Data", {value_line("0", Records().number(3).number(shape.gold).hex())}};
    Section characters{"Characters", {}};
    for (std::size_t i = 0; i < shape.characters.size(); ++i)
        characters.lines.push_back(
            value_line(std::to_string(i), character_records(shape.characters[i]).hex()));
    Section storage{"Storage", {value_line("1", shape.storage.hex())}};
    return {game, characters, storage};
}

std::string save_text(const SaveSpec& shape) {
    return save_text(save_sections(shape), shape.eol);
}

SaveDocument parsed(std::string text) {
    auto doc = parse_save_document("mem.ini", std::move(text));
    if (!doc) {
        ADD_FAILURE() << "fixture save refused: " << doc.error();
        // Returns an empty document so the calling test can go on and report further failures.
        return SaveDocument{};
    }
    return std::move(doc).value();
}

std::set<std::pair<std::string, std::string>> changed_values(const std::string& before,
                                                             const std::string& after) {
    // Each piece keeps its own '\n', and a last piece without one is kept too, so a CR LF turned
    // into LF, or a dropped final terminator, makes two lines differ.
    const auto split = [](const std::string& text) {
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            const std::size_t next = end == std::string::npos ? text.size() : end + 1;
            lines.push_back(text.substr(start, next - start));
            start = next;
        }
        return lines;
    };
    const std::vector<std::string> a = split(before);
    const std::vector<std::string> b = split(after);
    EXPECT_EQ(a.size(), b.size());
    std::set<std::pair<std::string, std::string>> changed;
    std::string section;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        // The section comes from the before text and is set ahead of the equality check, so
        // unchanged header lines still name the section of the lines that follow.
        if (a[i].starts_with('[')) section = a[i].substr(1, a[i].find(']') - 1);
        if (a[i] == b[i]) continue;
        changed.insert({section, a[i].substr(0, a[i].find('='))});
        // Compares from the closing quote among the last three characters: for 0="AB" followed by
        // CR LF (8 characters) the search starts at index 5, finds the quote there and keeps the
        // quote and CR LF.
        EXPECT_EQ(a[i].substr(a[i].find('"', a[i].size() - 3)),
                  b[i].substr(b[i].find('"', b[i].size() - 3)))
            << "line terminator of line " << i;
    }
    return changed;
}

std::int64_t set_time_long_ago(const std::filesystem::path& path, int seconds) {
#ifdef _WIN32
    // The C runtime cannot set a folder's time: a handle opened with backup semantics can.
    static const std::int64_t an_hour_ago =
        std::chrono::duration_cast<std::chrono::nanoseconds>(
            (std::chrono::system_clock::now() - std::chrono::hours(1)).time_since_epoch())
            .count();
    constexpr std::int64_t ticks_to_1970 = 116444736000000000;  // 100 ns steps from 1601
    // Nanoseconds since 1970 plus the offset are divided into 100 ns ticks and moved to the 1601
    // base; FILETIME then takes the 64 bits as a low and a high half.
    const auto ticks = static_cast<std::uint64_t>(
        (an_hour_ago + std::int64_t{seconds} * 1'000'000'000) / 100 + ticks_to_1970);
    const FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    const HANDLE file = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const bool set = file != INVALID_HANDLE_VALUE && ::SetFileTime(file, nullptr, nullptr, &time);
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    if (!set) ADD_FAILURE() << "cannot set the time of " << path;
#else
    // Static, so every call starts from the same moment: calls with 0 and 5 seconds leave the
    // second file exactly five seconds newer than the first.
    static const auto an_hour_ago =
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(path, an_hour_ago + std::chrono::seconds(seconds));
#endif
    // The time is read back through os::metadata rather than returned as set, so any rounding by
    // the file system shows in the result.
    const Result<os::FileInfo> info = os::metadata(path);
    if (!info) {
        ADD_FAILURE() << info.error();
        return 0;
    }
    return info->last_write_ns;
}

}  // namespace qm::test
