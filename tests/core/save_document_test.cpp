/*
 * Checks how a save text is split into section lines, value lines and other lines, how keys are
 * found and how overrides sit over the file's values. It also checks that render gives back the
 * input byte for byte, apart from the lines of overridden keys, which are rebuilt with their own
 * terminators. Loading from disk is covered too: the path is kept as passed, errors name the path
 * and the system reason, and a reload shares the parsed bytes only while the file is unchanged.
 * Large loads report their progress, and a freed document's buffer is reused. A seeded generator
 * at the end builds random documents for a round-trip property and a one-number-change property.
 */
#include "core/save_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/paths.h"
#include "core/value_blob.h"
#include "os/errors.h"
#include "os/files.h"
#include "os/memory.h"
#include "support/fixtures.h"

namespace qm {
namespace {

using test::parsed;
using test::save_text;
using test::Section;
using test::value_line;

// The three sections every save needs, then `extra` appended as it is.
std::string minimal_save(std::string_view extra = "") {
    // The extra text lands after [Game Data], so its lines belong to that section unless it opens
    // another.
    return "[Characters]\n[Storage]\n[Game Data]\n" + std::string(extra);
}

// A value line is ASCII digits, "=", a quote, the value and a closing quote ending the line once
// its trailing CRs are dropped. Any other line is not a value line, so section S stays empty.
TEST(SaveDocument, ClassifiesLinesAsValueLinesOnlyWhenExactlyKeyEqualsQuotedValue) {
    struct Case {
        std::string line;
        std::optional<std::pair<std::string, std::string>> value;  // key, value text
    };
    const std::vector<Case> cases = {
        {"0=\"AB\"", std::pair{"0", "AB"}},
        {"007=\"\"", std::pair{"007", ""}},
        {"3=\"a\"b\"", std::pair{"3", "a\"b"}},  // inner quotes are part of the value
        {"4=\"x=y\"", std::pair{"4", "x=y"}},    // split at the first "="
        {"5=\"v\"\r\r", std::pair{"5", "v"}},    // every trailing CR goes
        {"6=\"\xE9\xFF\"", std::pair{"6", "\xE9\xFF"}},
        {"0 =\"AB\"", std::nullopt},
        {"0= \"AB\"", std::nullopt},
        {"0=\"AB\" ", std::nullopt},
        {" 0=\"AB\"", std::nullopt},
        {"0a=\"AB\"", std::nullopt},
        {"=\"AB\"", std::nullopt},
        {"0=AB", std::nullopt},
        {"0=\"", std::nullopt},
        {"0=\"AB", std::nullopt},
        {"\xD9=\"AB\"", std::nullopt},  // Arabic-Indic digits are not ASCII digits
        {"; 0=\"AB\"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each candidate line goes in its own section S, after the three required ones.
        const SaveDocument doc = parsed(minimal_save("[S]\n" + c.line + "\n"));
        const auto keys = parsed_sections(doc).at("S");
        if (c.value) {
            ASSERT_EQ(keys.size(), 1u);
            EXPECT_EQ(keys.begin()->first, c.value->first);
            EXPECT_EQ(keys.begin()->second, c.value->second);
        } else {
            EXPECT_TRUE(keys.empty());
        }
    }
}

// A section line is "[" through a final "]" once trailing CRs are dropped; the name is everything
// between, spaces and inner brackets included.
TEST(SaveDocument, ClassifiesSectionLines) {
    struct Case {
        std::string line;
        std::optional<std::string> name;
    };
    const std::vector<Case> cases = {
        {"[Game Data]", "Game Data"},
        {"[ spaced ]", " spaced "},
        {"[]", ""},
        {"[a]b]", "a]b"},
        {"[x]\r\r", "x"},
        {" [x]", std::nullopt},
        {"[x] ", std::nullopt},
        {"[x] ; note", std::nullopt},
        {"[", std::nullopt},
        {"]", std::nullopt},
        {"\xEF\xBB\xBF[x]", std::nullopt},  // a byte-order mark in front
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The value line after the candidate shows which section the candidate left it in.
        const SaveDocument doc = parsed(minimal_save(c.line + "\n1=\"v\"\n"));
        if (c.name) {
            ASSERT_EQ(parsed_sections(doc).count(*c.name), 1u);
            EXPECT_EQ(parsed_value(doc, *c.name, "1"), "v");
        } else {
            // Not a section line: the value belongs to the section before it.
            EXPECT_EQ(parsed_value(doc, "Game Data", "1"), "v");
        }
    }
}

TEST(SaveDocument, MergesRepeatedSectionsAndKeepsTheLastOfRepeatedKeys) {
    const SaveDocument doc = parsed(
        "0=\"before any section\"\n"
        "[Storage]\n1=\"first\"\n2=\"two\"\n1=\"second\"\n"
        "[Characters]\n0=\"c\"\n"
        "[Storage]\n3=\"three\"\n"
        "[Game Data]\n10=\"ten\"\n2=\"two\"\n");
    // Storage opens twice; its keys 1, 2 and 3 merge into one map of three, and key 1 keeps
    // "second", its last line.
    EXPECT_EQ(parsed_sections(doc).at("Storage").size(), 3u);
    EXPECT_EQ(parsed_value(doc, "Storage", "1"), "second");
    EXPECT_EQ(parsed_value(doc, "Storage", "3"), "three");
    EXPECT_EQ(count_keys(doc, "Storage"), 3u);
    // An unknown section counts zero keys rather than failing.
    EXPECT_EQ(count_keys(doc, "Nowhere"), 0u);
    // Keys sort byte-wise: "10" before "2".
    EXPECT_EQ(parsed_sections(doc).at("Game Data").begin()->first, "10");
    // The line before the first section belongs to no section.
    EXPECT_EQ(parsed_value(doc, "Characters", "0"), "c");
    // The "0" line before the first section reaches neither Storage nor Game Data.
    EXPECT_FALSE(parsed_value(doc, "Storage", "0"));
    EXPECT_FALSE(parsed_value(doc, "Game Data", "0"));
}

// Keys match as whole strings: "007", "7" and "07" are three keys, and each twenty-digit key must
// be found on its own.
TEST(SaveDocument, FindsEveryKeyWhateverOrderItsLinesComeIn) {
    // Keys of one section, in file order; "[S]" starts the section again.
    const std::vector<std::vector<std::string>> cases = {
        {"1", "2", "3"},
        {"9", "10", "11", "100"},  // ascending as numbers, not byte-wise
        {"10", "9", "2"},
        {"1", "2", "1"},
        {"2", "[S]", "1", "2"},
        {"1", "[S]", "[S]", "2"},
        {"007", "7", "07", "7"},
        {"12345678", "12345679", "123456780"},
        {"123456782", "123456781", "123456782"},  // the first eight digits agree
        {"123456789012345678901", "123456789012345678900", "99999999999999999999"},
        {"18446744073709551615", "18446744073709551616", "98446744073709551616"},
    };
    for (const auto& keys : cases) {
        SCOPED_TRACE(testing::PrintToString(keys));
        std::string text = minimal_save("[S]\n");
        // A byte-ordered std::map, the same order parsed_sections gives, so the whole map can be
        // compared at the end.
        std::map<std::string, std::string> expected;  // the last value of each key
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const std::string value = "v" + std::to_string(i);
            // "[S]" writes the section line again, and the keys after it still belong to S.
            text += keys[i] == "[S]" ? "[S]\n" : value_line(keys[i], value) + "\n";
            if (keys[i] != "[S]") expected[keys[i]] = value;
        }
        const SaveDocument doc = parsed(text);
        EXPECT_EQ(count_keys(doc, "S"), expected.size());
        for (const auto& [key, value] : expected)
            EXPECT_EQ(parsed_value(doc, "S", key), value) << key;
        // Near misses: "1234567" is a prefix of longer keys, and "123456783" shares their first
        // eight digits. Each is checked only when the case does not hold it.
        for (const char* absent :
             {"0", "4", "70", "1234567", "123456783", "0123456789012345678901"}) {
            if (!expected.count(absent)) {
                EXPECT_FALSE(parsed_value(doc, "S", absent)) << absent;
            }
        }
        EXPECT_EQ(parsed_sections(doc).at("S"), expected);
    }
}

TEST(SaveDocument, ReloadSharesTheBytesOnlyWhileTheFileHoldsThem) {
    test::TempDir dir;
    const auto path = dir.write("Save1.ini", minimal_save("0=\"A\"\n"));
    const auto first = load_save_document(path);
    ASSERT_TRUE(first.ok()) << first.error();
    SaveDocument known = *first;
    // The override on `known` must not survive a reload.
    set_override(known, "Game Data", "0", "B");

    // The file is unchanged, so the reload reuses `known`'s parsed data and drops its overrides.
    const auto same = reload_save_document(path, known);
    ASSERT_TRUE(same.ok()) << same.error();
    EXPECT_EQ(same->parsed, known.parsed);  // one copy of the bytes
    EXPECT_TRUE(same->overrides.empty());
    EXPECT_EQ(same->source_path, path);

    // One byte differs, so the reload parses the file anew.
    dir.write("Save1.ini", minimal_save("0=\"C\"\n"));
    const auto changed = reload_save_document(path, known);
    ASSERT_TRUE(changed.ok()) << changed.error();
    EXPECT_NE(changed->parsed, known.parsed);
    EXPECT_EQ(parsed_value(*changed, "Game Data", "0"), "C");

    // The same bytes and more, or fewer: another file.
    for (const std::string& other : {minimal_save("0=\"A\"\n") + "\n", minimal_save("0=\"A\"")}) {
        dir.write("Save1.ini", other);
        const auto reloaded = reload_save_document(path, known);
        ASSERT_TRUE(reloaded.ok()) << reloaded.error();
        EXPECT_EQ(document_text(*reloaded), other);
    }

    // A reload validates the file just as a load does, and reports a missing file as a read error
    // naming the path.
    dir.write("Save1.ini", "[Characters]\n");
    EXPECT_EQ(reload_save_document(path, known).error(),
              "Not a valid Dark Deity save (missing [Storage] section)");
    std::filesystem::remove(path);
    EXPECT_TRUE(reload_save_document(path, known)
                    .error()
                    .starts_with("Cannot read " + path_text(path) + ": "));
}

TEST(SaveDocument, SplitsLinesAtLineFeedsOnly) {
    // A lone CR does not end a line; one CR before an LF does.
    const SaveDocument doc = parsed(minimal_save("1=\"a\rb\"\r\n2=\"c\"\r\r\n3=\"last\""));
    EXPECT_EQ(parsed_value(doc, "Game Data", "1"), "a\rb");
    EXPECT_EQ(parsed_value(doc, "Game Data", "2"), "c");
    EXPECT_EQ(parsed_value(doc, "Game Data", "3"), "last");
}

// All three required sections must be exact section lines; the error names the first of
// Characters, Storage and Game Data not found. Case, a leading space and a byte-order mark all
// break the match.
TEST(SaveDocument, RefusesAFileWithoutTheThreeSectionsInOrderCharactersStorageGameData) {
    const struct {
        std::string text;
        std::string missing;
    } cases[] = {
        {"", "Characters"},
        {"[Game Data]\n[Storage]\n", "Characters"},
        {"[Characters]\n", "Storage"},
        {"[Characters]\r\n[Storage]\r\n", "Game Data"},
        {"[Characters]\n [Storage]\n[Game Data]\n", "Storage"},
        {"\xEF\xBB\xBF[Characters]\n[Storage]\n[Game Data]\n", "Characters"},
        {"[characters]\n[Storage]\n[Game Data]\n", "Characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto doc = parse_save_document("x.ini", c.text);
        ASSERT_FALSE(doc.ok());
        EXPECT_EQ(doc.error(), "Not a valid Dark Deity save (missing [" + c.missing + "] section)");
    }
    // The three sections in reverse order, the last with no line end, still parse.
    EXPECT_TRUE(parse_save_document("x.ini", "[Game Data]\n[Storage]\n[Characters]").ok());
}

TEST(SaveDocument, LookupPrefersTheOverrideWhileParsedValueKeepsTheFileValue) {
    SaveDocument doc = parsed(minimal_save("0=\"OLD\"\n"));
    EXPECT_EQ(*lookup_value(doc, "Game Data", "0"), "OLD");
    // lookup_value prefers the override; parsed_value keeps reading the file. A second
    // set_override replaces the first, so only one override is held.
    set_override(doc, "Game Data", "0", "NEW");
    EXPECT_EQ(*lookup_value(doc, "Game Data", "0"), "NEW");
    EXPECT_EQ(parsed_value(doc, "Game Data", "0"), "OLD");
    set_override(doc, "Game Data", "0", "NEWER");
    EXPECT_EQ(*lookup_value(doc, "Game Data", "0"), "NEWER");
    EXPECT_EQ(doc.overrides.size(), 1u);

    const auto missing = lookup_value(doc, "Characters", "7");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "missing [Characters] 7");
    // A missing key and a missing section give the same form of error.
    EXPECT_EQ(lookup_value(doc, "No Such", "1").error(), "missing [No Such] 1");
    EXPECT_FALSE(parsed_value(doc, "Characters", "7").has_value());
}

// An override may keep the file's own digits after a new beginning: it reads, renders and
// decodes as the whole value would, however its stretches split it.
TEST(SaveDocument, AnOverrideCanKeepTheRestOfTheFileValue) {
    const std::string file = "0123456789ABCDEF";  // the last line of the key counts
    // Key 1 has two lines, and the last (with a CRLF end) gives the file value. Key 2 shows that
    // the other keys are left alone.
    const std::string text =
        "[Storage]\n1=\"0123\"\n2=\"keep\"\n1=\"" + file + "\"\r\n[Characters]\n[Game Data]\n";
    struct Step {
        bool head;  // set_override_head, else set_override
        std::string value;
    };
    const struct {
        const char* name;
        const char* key;
        std::vector<Step> steps;
        std::string expected;
    } cases[] = {
        {"no new beginning", "1", {{true, ""}}, file},
        {"an even beginning", "1", {{true, "AB"}}, "AB" + file.substr(2)},
        {"an odd beginning", "1", {{true, "ABC"}}, "ABC" + file.substr(3)},
        {"as long as the value", "1", {{true, std::string(16, 'F')}}, std::string(16, 'F')},
        {"longer than the value", "1", {{true, std::string(20, 'F')}}, std::string(20, 'F')},
        {"a longer beginning after a shorter",
         "1",
         {{true, "AB"}, {true, "CDEF"}},
         "CDEF" + file.substr(4)},
        {"a shorter beginning after a longer",
         "1",
         {{true, "CDEF"}, {true, "AB"}},
         "ABEF" + file.substr(4)},
        {"a beginning over a whole override", "1", {{false, "FEDCBA"}, {true, "00"}}, "00DCBA"},
        {"a key the file lacks", "7", {{true, "AB"}}, "AB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SaveDocument doc = parsed(text);
        for (const Step& step : c.steps) {
            if (step.head) {
                set_override_head(doc, "Storage", c.key, step.value);
            } else {
                set_override(doc, "Storage", c.key, step.value);
            }
        }
        // The same value set as one plain override, as a reference: render must give identical
        // bytes however the head split it.
        SaveDocument whole = parsed(text);
        set_override(whole, "Storage", c.key, c.expected);
        EXPECT_EQ(*lookup_value(doc, "Storage", c.key), c.expected);
        // find_value's split text must equal the unsplit text, compared from both sides.
        EXPECT_TRUE(*find_value(doc, "Storage", c.key) == (ValueText{c.expected, {}}));
        EXPECT_TRUE((ValueText{c.expected, {}}) == *find_value(doc, "Storage", c.key));
        EXPECT_EQ(render(doc), render(whole));
        EXPECT_EQ(parsed_value(doc, "Storage", "1"), file);
        const auto bytes = read_blob(doc, "Storage", c.key);
        const auto expected_bytes = decode_hex(c.expected);
        // read_blob and decode_hex must succeed or fail together, so an odd-length value fails
        // both.
        ASSERT_EQ(bytes.ok(), expected_bytes.ok());
        if (bytes) {
            EXPECT_EQ(*bytes, *expected_bytes);
        }
    }

    // Equality compares the joined text, not the split: {"AB","CD"} equals {"A","BCD"}, while
    // {"AB","CD"} and {"AB","C"} differ in length.
    const struct {
        ValueText a, b;
        bool same;
    } pairs[] = {
        {{"AB", "CD"}, {"A", "BCD"}, true},  {{"", "ABCD"}, {"ABCD", ""}, true},
        {{"AB", "CD"}, {"ABC", "D"}, true},  {{"AB", "CD"}, {"ABC", "E"}, false},
        {{"AB", "CE"}, {"A", "BCD"}, false}, {{"AB", "CD"}, {"AB", "C"}, false},
        {{"XB", "CD"}, {"ABCD", ""}, false},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.a.str() + " / " + p.b.str());
        EXPECT_EQ(p.a == p.b, p.same);
        EXPECT_EQ(p.b == p.a, p.same);
    }
}

// No override, so every byte must come back: byte-order mark, bytes outside UTF-8, NUL, lone CR,
// blank lines and a missing final line end.
TEST(SaveDocument, RendersUntouchedBytesIdentically) {
    const std::string cases[] = {
        minimal_save(),
        minimal_save("1=\"AB\"\r\n2=\"CD\"\r\n"),
        minimal_save("1=\"AB\"\r\r\n\r\n\n"),
        minimal_save("1=\"AB\""),  // no final line end
        "\xEF\xBB\xBF; byte-order mark\r\n" + minimal_save("; comment \xE9\xFF\xC3\x28\n"),
        minimal_save("\r"),
        minimal_save(std::string("\0\x80\x81\xFE\xFF\n", 6)),
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(render(parsed(text)), text);
    }
}

TEST(SaveDocument, RebuildsOverriddenLinesKeepingEachLinesOwnTerminator) {
    const struct { std::string eol; } cases[] = {{"\n"}, {"\r\n"}, {"\r\r\n"}};
    // The rebuilt line keeps the terminator its own line had: LF, CRLF or CR CR LF.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.eol));
        const std::string text =
            save_text({{"Characters", {value_line("0", "AA"), value_line("1", "BB")}},
                       {"Storage", {}},
                       {"Game Data", {"; note", value_line("0", "cc")}}},
                      c.eol);
        SaveDocument doc = parsed(text);
        set_override(doc, "Characters", "1", "NEW");
        const std::string expected =
            save_text({{"Characters", {value_line("0", "AA"), value_line("1", "NEW")}},
                       {"Storage", {}},
                       {"Game Data", {"; note", value_line("0", "cc")}}},
                      c.eol);
        EXPECT_EQ(render(doc), expected);
    }
}

// Only value lines of the overridden key in that section are rebuilt, in every occurrence of the
// section. "01", lines before the first section and lines that merely look like the key keep their
// bytes.
TEST(SaveDocument, RebuildsTheLinesOfTheOverriddenKeysAndNothingElse) {
    struct Override {
        std::string section;
        std::string key;
        std::string value;
    };
    const std::string stray_lines =
        "0=\"top\"\n"
        "[Characters]\n[Storage]\n[Game Data]\n"
        "0 = \"spaced\"\n0=\"quoted\" \n0=unquoted\n";
    const struct {
        const char* name;
        std::string text;
        std::vector<Override> overrides;
        std::string expected;
    } cases[] = {
        {"a last line without terminator gets none",
         minimal_save("0=\"OLD\""),
         {{"Game Data", "0", "NEW"}},
         minimal_save("0=\"NEW\"")},
        {"every line of the key, in every occurrence of the section",
         "1=\"top\"\n"
         "[Storage]\r\n1=\"a\"\r\n2=\"keep\"\r\n1=\"b\"\n"
         "[Characters]\n1=\"other section\"\n"
         "[Storage]\n01=\"other key text\"\n1=\"c\"\n"
         "[Game Data]\n",
         {{"Storage", "1", "X"}},
         "1=\"top\"\n"
         "[Storage]\r\n1=\"X\"\r\n2=\"keep\"\r\n1=\"X\"\n"
         "[Characters]\n1=\"other section\"\n"
         "[Storage]\n01=\"other key text\"\n1=\"X\"\n"
         "[Game Data]\n"},
        // No value line carries (Game Data, 0): nothing is rebuilt, and the safe write's
        // read-back check is the one that notices the override went nowhere.
        {"never lines that only look like the key, nor lines before the first section",
         stray_lines,
         {{"Game Data", "0", "NEW"}, {"", "0", "NEW"}},
         stray_lines},
        {"the empty section name",
         minimal_save("[]\n5=\"old\"\n"),
         {{"", "5", "new"}},
         minimal_save("[]\n5=\"new\"\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SaveDocument doc = parsed(c.text);
        for (const Override& o : c.overrides) set_override(doc, o.section, o.key, o.value);
        EXPECT_EQ(render(doc), c.expected);
    }
}

// The path is kept as passed, the parsed text is the file's bytes, and the base save has three
// character keys.
TEST(SaveDocument, LoadsAFileAndKeepsThePathAsPassed) {
    test::TempDir dir;
    const std::string text = test::save_text(test::SaveSpec{});
    const auto path = dir.write("Save1.ini", text);
    const auto doc = load_save_document(path);
    ASSERT_TRUE(doc.ok()) << doc.error();
    EXPECT_EQ(doc->source_path, path);
    ASSERT_TRUE(doc->parsed);
    EXPECT_EQ(doc->parsed->text, text);
    EXPECT_TRUE(doc->overrides.empty());
    EXPECT_EQ(count_keys(*doc, "Characters"), 3u);
}

// A large save's load tells how far it is as it reads and indexes: steps that only grow,
// through the read (first half) and the index (second half), to the end; a reload that
// shares the bytes tells its read too. A small save may say nothing in between.
TEST(SaveDocument, ALargeLoadToldItsProgressInSteps) {
    test::TempDir dir;
    std::string lines;
    // Grows the text past three of the larger step, so the read and the index each report several
    // steps.
    for (int key = 0; lines.size() < 3 * std::max(os::read_step, index_step); ++key)
        lines += std::to_string(key) + "=\"" + std::string(1000, 'A') + "\"\n";
    const auto path = dir.write("Save1.ini", minimal_save(lines));
    // `first` comes from the same unchanged file, so the reload shares its bytes and reports only
    // its read.
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "reload" : "load");
        std::vector<float> steps;
        const auto record = [&steps](float done) { steps.push_back(done); };
        const auto first = load_save_document(path);
        ASSERT_TRUE(first.ok()) << first.error();
        const auto doc =
            again ? reload_save_document(path, *first, record) : load_save_document(path, record);
        ASSERT_TRUE(doc.ok()) << doc.error();
        // A load reports at least five steps and ends at 0.75 or more; a reload reports at least
        // three and ends at 0.5 or more.
        ASSERT_GE(steps.size(), again ? 3u : 5u);
        EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
        EXPECT_GT(steps.front(), 0.0f);
        EXPECT_LT(steps.front(), 0.5f);
        EXPECT_LE(steps.back(), 1.0f);
        EXPECT_GE(steps.back(), again ? 0.5f : 0.75f);
        if (!again) {
            // At least one step must fall inside the index half.
            EXPECT_TRUE(std::any_of(steps.begin(), steps.end(),
                                    [](float done) { return done > 0.5f && done < 1.0f; }));
        }
    }
}

// The bytes of a freed document serve the next load or reload of about their size (a load
// after WRITE frees the one before); what the new document holds is the new file alone.
TEST(SaveDocument, ALoadTakesTheBytesOfTheDocumentFreedBeforeIt) {
    test::TempDir dir;
    const auto grown = [](std::size_t size, char fill) {
        std::string lines;
        for (int key = 0; lines.size() < size; ++key)
            lines += std::to_string(key) + "=\"" + std::string(100, fill) + "\"\n";
        return minimal_save(lines);
    };
    const std::string first_text = grown(3'000'000, 'A');
    const std::string second_text = grown(2'000'000, 'B');
    const auto first_path = dir.write("Save1.ini", first_text);
    const auto second_path = dir.write("Save2.ini", second_text);
    // Starts with no kept bytes, so the address checked below can only come from the first
    // document.
    os::drop_kept_bytes();
    auto first = load_save_document(first_path);
    ASSERT_TRUE(first.ok()) << first.error();
    const char* const first_bytes = document_text(*first).data();
    // Assigning a failure destroys the first document and frees its 3 MB buffer.
    first = fail("freed");

    const auto second = load_save_document(second_path);
    ASSERT_TRUE(second.ok()) << second.error();
    // The 2 MB second file reads into the first document's buffer, yet holds only its own text.
    EXPECT_EQ(document_text(*second).data(), first_bytes);
    EXPECT_EQ(document_text(*second), second_text);
    EXPECT_EQ(parsed_value(*second, "Game Data", "0"), std::string(100, 'B'));

    // A reload of a file that changed (as after WRITE) takes them too.
    auto third = load_save_document(first_path);
    ASSERT_TRUE(third.ok()) << third.error();
    const char* const third_bytes = document_text(*third).data();
    third = fail("freed");
    const std::string changed_text = grown(2'500'000, 'C');
    dir.write("Save2.ini", changed_text);
    const auto reloaded = reload_save_document(second_path, *second);
    ASSERT_TRUE(reloaded.ok()) << reloaded.error();
    EXPECT_EQ(document_text(*reloaded).data(), third_bytes);
    EXPECT_EQ(document_text(*reloaded), changed_text);
    // The second document keeps its own text after the reload.
    EXPECT_EQ(document_text(*second), second_text);
}

TEST(SaveDocument, ReportsAnUnreadableFileWithItsPathAndTheSystemReason) {
    test::TempDir dir;
    const auto missing = dir.path() / "Save9.ini";
    const auto doc = load_save_document(missing);
    ASSERT_FALSE(doc.ok());
    // 2 is "no such file" on both POSIX and Windows.
    EXPECT_EQ(doc.error(), "Cannot read " + path_text(missing) + ": " + os::error_reason(2));

    // A folder fails as a read error naming its path, with a reason ending in ")".
    const auto folder = load_save_document(dir.path());
    ASSERT_FALSE(folder.ok());
    EXPECT_TRUE(folder.error().starts_with("Cannot read " + path_text(dir.path()) + ": "))
        << folder.error();
    EXPECT_TRUE(folder.error().ends_with(")")) << folder.error();

    // A name that is not a save name is still loaded and judged by its content.
    const auto invalid = dir.write("backup.ini", "[Characters]\n");
    EXPECT_EQ(load_save_document(invalid).error(),
              "Not a valid Dark Deity save (missing [Storage] section)");
}

TEST(SaveDocument, RecognisesSaveFileNames) {
    const struct {
        const char* name;
        bool save;
    } cases[] = {
        {"Save3.ini", true},         {"SAVE12.INI", true},
        {"save0.ini", true},         {"battlesave.ini", true},
        {"BattleSave.INI", true},    {"save.ini", false},
        {"save3.ini.bak", false},    {"save3a.ini", false},
        {"backup.ini", false},       {"Save 3.ini", false},
        {"xsave3.ini", false},       {"save3.ini ", false},
        {"battlesave1.ini", false},  {"", false},
        {"save\xD9\xA3.ini", false},
    };
    // Case does not matter. "save" needs ASCII digits before ".ini", while "battlesave" takes
    // none; spaces, extra text and a non-ASCII digit all refuse.
    for (const auto& c : cases) EXPECT_EQ(is_save_file_name(c.name), c.save) << c.name;
}

// Generated documents: sections (some repeated), value lines holding record streams,
// other lines with stray bytes, mixed line endings, sometimes no final line end.
struct GeneratedLine {
    // One generated line, kept so that the expected render after a change can be rebuilt line by
    // line.
    std::string bytes;                   // with its terminator
    std::optional<std::string> section;  // the section a value line sits in
    std::optional<std::string> key;      // set for value lines
    std::string prefix;                  // for value lines: the bytes up to the value text
    // Kept apart so that a rebuilt value line can end as the original did.
    std::string terminator;
};

struct Generated {
    std::vector<GeneratedLine> lines;
    std::string text() const {
        std::string t;
        for (const auto& l : lines) t += l.bytes;
        return t;
    }
};

// For each required section, zero to two lines in the current section come first, then a section
// of random name, then the required one. The three thus appear in order and the parse succeeds; 5
// to 29 random lines follow.
Generated generate(std::mt19937& rng) {
    // Gives a number from 0 to n - 1 by modulo.
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const std::string names[] = {"Characters", "Storage", "Game Data", "Extra", "", "Sp ace\xE9"};
    const std::string eols[] = {"\n", "\r\n", "\r\r\n"};
    Generated g;
    std::optional<std::string> section;
    const auto add = [&](std::string content, std::optional<std::string> key = std::nullopt,
                         std::string prefix = "") {
        const std::string eol = eols[pick(3)];
        // A line gets its section only when it has a key, so only keyed lines can become change
        // targets.
        g.lines.push_back({content + eol, key ? section : std::nullopt, key, prefix, eol});
    };
    const auto other_line = [&] {
        // Starts with a byte that can begin neither a section line nor a value line.
        const char starts[] = {';', ' ', 'k', '\t', '\x80', '\xFF', '#'};
        std::string s(1, starts[pick(7)]);
        for (int n = pick(30); n > 0; --n) {
            char c = static_cast<char>(rng() & 0xFF);
            // An LF would split the line in two, so it becomes a CR, which stays inside the line.
            if (c == '\n') c = '\r';
            s += c;
        }
        return s;
    };
    // One to six records, texts of repeated bytes and numbers in quarters from 0 to 249.75; half
    // the values are lower-case hex, so both cases must read.
    const auto value = [&] {
        test::Records r;
        for (int n = 1 + pick(6); n > 0; --n) {
            if (pick(3) == 0)
                r.text(std::string(static_cast<std::size_t>(pick(5)), '\xE9'));
            else
                r.number(static_cast<double>(pick(1000)) / 4);
        }
        std::string hex = r.hex();
        if (pick(2) == 0)
            for (char& c : hex) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return hex;
    };
    for (const char* required : {"Characters", "Storage", "Game Data"}) {
        for (int n = pick(3); n > 0; --n) {
            if (pick(4) == 0) {
                add(other_line());
            } else {
                const std::string key = std::to_string(pick(5));
                // Lines before the first section get no key, so they are never targets.
                add(key + "=\"" + value() + "\"", section ? std::optional(key) : std::nullopt,
                    key + "=\"");
            }
        }
        // A random name may repeat a required one; this is how sections come to open more than
        // once.
        section = names[pick(6)];
        add("[" + *section + "]");
        section = required;
        add("[" + *section + "]");
    }
    for (int n = 5 + pick(25); n > 0; --n) {
        const int kind = pick(10);
        if (kind == 0) {
            section = names[pick(6)];
            add("[" + *section + "]");
        } else if (kind <= 2) {
            add(other_line());
        } else if (kind == 3) {
            add("");
        } else {
            const std::string key = std::to_string(pick(8));
            add(key + "=\"" + value() + "\"", key, key + "=\"");
        }
    }
    // Drops the last line's terminator from both its bytes and its record.
    if (pick(3) == 0) {  // no final line end
        GeneratedLine& last = g.lines.back();
        last.bytes.resize(last.bytes.size() - last.terminator.size());
        last.terminator.clear();
    }
    return g;
}

TEST(SaveDocumentProperty, RenderReturnsTheInputAndChangingOneNumberChangesOnlyItsLines) {
    int changed = 0;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        const Generated g = generate(rng);
        const std::string text = g.text();
        SaveDocument doc = parsed(text);
        // An untouched document must render to exactly the generated text.
        ASSERT_EQ(render(doc), text);

        std::vector<const GeneratedLine*> candidates;
        for (const auto& line : g.lines)
            if (line.key) candidates.push_back(&line);
        if (candidates.empty()) continue;
        // Any keyed line can be the target; its key may also sit on other lines of that section.
        const GeneratedLine& target = *candidates[rng() % candidates.size()];

        auto bytes = read_blob(doc, *target.section, *target.key);
        ASSERT_TRUE(bytes.ok()) << bytes.error();
        const auto entries = parse_records(*bytes);
        const auto number = std::find_if(entries.begin(), entries.end(), [](const auto& e) {
            return e.kind == RecordEntry::Kind::number;
        });
        if (number == entries.end()) continue;
        // Adding 1000.5 always makes the number differ.
        write_number(*bytes, *number, number->number + 1000.5);
        store_blob(doc, *target.section, *target.key, *bytes);

        std::string expected;
        for (const auto& line : g.lines) {
            // Every line of the target's section and key is rebuilt with its own prefix and
            // terminator and with encode_hex's text, whatever case it had before.
            if (line.key && line.section == target.section && line.key == target.key)
                expected += line.prefix + encode_hex(*bytes) + "\"" + line.terminator;
            else
                expected += line.bytes;
        }
        ASSERT_EQ(render(doc), expected);
        ++changed;
    }
    EXPECT_GT(changed, 200);  // most documents really had a number changed
}

}  // namespace
}  // namespace qm
