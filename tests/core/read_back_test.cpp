#include "core/read_back.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm {
namespace {

// LF and CR LF lines, long and short, and a last line without a terminator. The long
// section's key 1 is not the overridden key 1 of [Game Data] before it.
const std::string read_back_sample =
    "; Dark Deity save\r\n"
    "[Game Data]\r\n"
    "0=\"0A0B\"\r\n"
    "1=\"" +
    std::string(300, 'F') +
    "\"\n"
    "[" +
    std::string(100, 'S') +
    "]\r\n"
    "1=\"AB\"\r\n"
    "[Characters]\r\n"
    "0=\"00FF\"\r\n"
    "[Storage]\r\n"
    "0=\"1234\"";

SaveDocument read_back_document() {
    Result<SaveDocument> doc = parse_save_document("Save1.ini", read_back_sample);
    if (!doc) throw std::runtime_error(doc.error());
    set_override(*doc, "Game Data", "1", "C0FFEE");
    set_override(*doc, "Storage", "0", std::string(200, 'A'));
    return std::move(*doc);
}

// The check's answer for `bytes` fed `chunk` bytes at a time, holding `head` bytes of a line
// split between chunks.
std::string checked_in_chunks(const SaveDocument& doc, std::string_view bytes, std::size_t chunk,
                              std::size_t head = 64 * 1024) {
    ReadBackCheck check(doc, head);
    for (std::size_t at = 0; at < bytes.size(); at += chunk) check.take(bytes.substr(at, chunk));
    const Status result = check.finish();
    return result ? std::string("ok") : result.error();
}

// A file's bytes and the check's answer for them.
struct ReadBackCase {
    const char* name;
    std::string bytes;
    std::string answer;
};

// Each case's answer, whether the file comes whole or in chunks that split its lines anywhere
// (inside a key, a value, a CR LF, a section name); long lines held whole, and streamed past a
// head of a few bytes.
void expect_answers_for_every_split(const SaveDocument& doc,
                                    const std::vector<ReadBackCase>& cases) {
    for (const ReadBackCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7},
                                  std::size_t{64}, std::size_t{301}, c.bytes.size() + 1}) {
            for (std::size_t head : {std::size_t{64 * 1024}, std::size_t{1}}) {
                SCOPED_TRACE(testing::Message() << "chunk " << chunk << ", head " << head);
                EXPECT_EQ(checked_in_chunks(doc, c.bytes, chunk, head), c.answer);
            }
        }
    }
}

// Every answer is the same whether the file comes whole or in chunks that split its lines
// anywhere (inside a key, a value, a CR LF, a section name).
TEST(ReadBackCheck, AnswersTheSameForEveryWayTheFileIsSplit) {
    const SaveDocument doc = read_back_document();
    const std::string written = render(doc);
    const auto replaced = [&](std::string_view from, std::string_view to) {
        std::string bytes = written;
        bytes.replace(bytes.find(from), from.size(), to);
        return bytes;
    };
    const std::string missing_storage =
        "Read-back check failed: Not a valid Dark Deity save (missing [Storage] section)";
    expect_answers_for_every_split(
        doc, {
                 {"as rendered", written, "ok"},
                 {"an untouched byte differs", replaced("0A0B", "0A0C"), read_back_mismatch},
                 {"an override in lower case", replaced("C0FFEE", "c0ffee"), read_back_mismatch},
                 {"cut short", written.substr(0, written.size() - 1), read_back_mismatch},
                 {"a byte too many", written + "\n", read_back_mismatch},
                 {"empty", "",
                  "Read-back check failed: Not a valid Dark Deity save (missing "
                  "[Characters] section)"},
                 {"a section gone", written.substr(0, written.find("[Storage]")), missing_storage},
                 {"a section line split by an LF", replaced("[Storage]", "[Sto\nrage]"),
                  missing_storage},
             });
}

// A value kept in two stretches (a new beginning, then the file's own digits) is checked
// across both, wherever the chunks split it.
TEST(ReadBackCheck, ChecksAValueKeptInTwoStretches) {
    SaveDocument doc = *parse_save_document("Save1.ini", read_back_sample);
    set_override_head(doc, "Game Data", "1", "C0FFEE");
    const std::string written = render(doc);
    ASSERT_NE(written.find("\"C0FFEE" + std::string(294, 'F') + "\""), std::string::npos);
    const std::size_t value = written.find("C0FFEE");
    const auto changed = [&](std::size_t at, char to) {
        std::string bytes = written;
        bytes[at] = to;
        return bytes;
    };
    expect_answers_for_every_split(
        doc,
        {
            {"as rendered", written, "ok"},
            {"a digit of the new beginning differs", changed(value + 1, '1'), read_back_mismatch},
            {"a digit of the kept rest differs", changed(value + 200, 'E'), read_back_mismatch},
            {"the kept rest in lower case", changed(value + 200, 'f'), read_back_mismatch},
            {"one digit short", written.substr(0, value + 6) + written.substr(value + 7),
             read_back_mismatch},
        });
}

// The bytes can be the rendering and still not hold the override: a value that breaks its
// line, or a key the file lacks. The check reads the file by the loader's rules too.
TEST(ReadBackCheck, RefusesARenderingThatDoesNotLoadWithItsOverrides) {
    struct Case {
        const char* name;
        const char* section;
        const char* key;
        std::string value;
    };
    const std::vector<Case> cases = {
        {"a value with an LF", "Storage", "0", "AB\nCD"},
        {"a value with CR LF before its end", "Game Data", "1", "AB\r\n"},
        {"a key the file lacks", "Characters", "7", "AA"},
        {"a section the file lacks", "Journal", "0", "AA"},
        {"a long value with an LF", "Storage", "0",
         std::string(150, 'A') + "\n" + std::string(150, 'B')},
        {"a long value with CR LF before its end", "Game Data", "1",
         std::string(300, 'A') + "\r\n"},
        {"a long value whose quote ends a line", "Game Data", "1",
         std::string(300, 'A') + "\"\r\nB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveDocument doc = read_back_document();
        set_override(doc, c.section, c.key, c.value);
        const std::string written = render(doc);
        for (std::size_t chunk : {std::size_t{1}, std::size_t{5}, written.size() + 1}) {
            for (std::size_t head : {std::size_t{64 * 1024}, std::size_t{1}}) {
                SCOPED_TRACE(testing::Message() << "chunk " << chunk << ", head " << head);
                EXPECT_EQ(checked_in_chunks(doc, written, chunk, head), read_back_mismatch);
            }
        }
    }
}

}  // namespace
}  // namespace qm
