// The index against one full pass of the line rules over the same text (every line looked
// at, as a load did before sections were listed on demand): the same sections, the same value
// lines in the same order, the same answer for every key, whether a section's lines were
// listed during the pass or when first asked for.
#include "core/save_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/line_scan.h"

namespace qm {
namespace {

// What a full pass finds: each section's value lines (where they begin) in file order.
std::map<std::string, std::vector<std::size_t>> full_pass(std::string_view text) {
    std::map<std::string, std::vector<std::size_t>> sections;
    std::vector<std::size_t>* current = nullptr;
    bool in_section = false;
    line_scan::scan_lines(
        text, in_section, [&](std::string_view name) { current = &sections[std::string(name)]; },
        [&](std::string_view, std::string_view, std::size_t begin, std::uint64_t) {
            current->push_back(begin);
        });
    return sections;
}

// Checks every answer of `index` against the full pass over `text`.
void expect_index_answers(const SaveIndex& index, std::string_view text) {
    const auto expected = full_pass(text);
    ASSERT_EQ(index.sections.size(), expected.size());
    for (const auto& [name, begins] : expected) {
        SCOPED_TRACE("section [" + name + "]");
        const IndexedSection* section = find_section(index, text, name);
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(section_lines(*section, text).begins, begins);
        std::map<std::string_view, std::size_t> last;  // key -> its last line
        for (const std::size_t begin : begins) last[line_key(text, begin)] = begin;
        EXPECT_EQ(key_count(*section, text), last.size());
        for (const auto& [key, begin] : last) {
            EXPECT_EQ(find_key(*section, text, key), std::optional<std::size_t>(begin))
                << "key " << key;
        }
        for (const std::string_view absent : {"", "999999999999", "00", "-1"}) {
            if (!last.count(absent)) {
                EXPECT_EQ(find_key(*section, text, absent), std::nullopt);
            }
        }
    }
    EXPECT_EQ(find_section(index, text, "No Such Section"), nullptr);
}

// Every section's name, for listing all of them during the pass.
std::vector<std::string_view> every_name(std::string_view text, std::vector<std::string>& storage) {
    for (const auto& [name, lines] : full_pass(text)) storage.push_back(name);
    return {storage.begin(), storage.end()};
}

void expect_both_ways(std::string_view text) {
    {
        SCOPED_TRACE("listed when asked for");
        expect_index_answers(build_index(text), text);
    }
    {
        SCOPED_TRACE("listed during the pass");
        std::vector<std::string> names;
        expect_index_answers(build_index(text, {}, every_name(text, names)), text);
    }
}

std::string many_sections() {
    std::string text;
    for (int round = 0; round < 2; ++round)
        for (int s = 0; s < 500; ++s) {
            text += "[S" + std::to_string(s) + "]\n";
            for (int k = 0; k < 3; ++k)
                text += std::to_string(round * 3 + k) + "=\"" + std::to_string(s) + "\"\n";
        }
    return text;
}

TEST(SaveIndex, AnswersAsAFullPassOfTheLineRules) {
    const std::string long_value(200'000, 'A');
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty file", ""},
        {"only line ends", "\n\r\n\n"},
        {"no final line end", "[A]\n1=\"x\"\n2=\"y\""},
        {"a section line last, without a line end", "[A]\n1=\"x\"\n[B]"},
        {"CRLF and runs of CR", "[A]\r\n1=\"x\"\r\r\n[B]\r\n2=\"y\"\r\n3=\"z\"\r"},
        {"a very long line, and a long line starting with [",
         "[A]\n1=\"" + long_value + "\"\n[" + long_value + "\n2=\"w\"\n[B]\n3=\"" + long_value +
             "\""},
        {"many sections, each given twice", many_sections()},
        {"keys out of order, one repeated",
         "[A]\n3=\"c\"\n1=\"a\"\n2=\"b\"\n1=\"a2\"\n10=\"j\"\n9=\"i\"\n"},
        {"keys of more than eight digits out of order",
         "[A]\n123456789012=\"b\"\n123456789011=\"a\"\n123456789012=\"c\"\n"},
        {"a section given again, keys ascending across its bodies",
         "[A]\n1=\"a\"\n[B]\n1=\"b\"\n[A]\n2=\"c\"\n"},
        {"a section given again with the same key", "[A]\n1=\"a\"\n[B]\n[A]\n1=\"b\"\n"},
        {"value lines before any section, [ inside lines and values",
         "1=\"x\"\n[A]\n1=\"[B]\"\n [C]\n[D\n\r[E]\n2=\"y\"\n[F]x\n3=\"z\"\n"},
        {"an empty section name", "[]\n1=\"x\"\n[]\r\n2=\"y\"\n"},
        {"a section without value lines", "[A]\n[B]\n1=\"x\"\n[C]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_both_ways(c.text);
    }
}

// Random documents: section lines (some names repeated), value lines with keys in any order,
// lines that are neither, mixed line ends, "[" wherever it may stand.
TEST(SaveIndex, AnswersAsAFullPassOnRandomDocuments) {
    const std::string names[] = {"A", "B", "Characters", "", "x]y", "[z"};
    const std::string ends[] = {"\n", "\r\n", "\r\r\n", ""};
    const std::string others[] = {"; note", "[open", "k=\"v\"", "1=x", "1=\"", "  [A]", "\r"};
    for (unsigned seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
        std::string text;
        for (std::size_t n = pick(60); n > 0; --n) {
            const std::size_t kind = pick(6);
            if (kind == 0)
                text += "[" + names[pick(6)] + "]";
            else if (kind == 1)
                text += others[pick(7)];
            else
                text += std::to_string(pick(kind == 2 ? 1'000'000'000'000 : 12)) + "=\"" +
                        std::string(pick(70), "[0A"[pick(3)]) + "\"";
            text += ends[pick(n == 1 ? 4 : 3)];
        }
        expect_both_ways(text);
    }
}

// Progress only moves forward, through a section listed during the pass and one that is not.
TEST(SaveIndex, ToldItsProgressInStepsThatOnlyGrow) {
    std::string text = "[Big]\n";
    for (int key = 0; text.size() < 3 * index_step; ++key)
        text += std::to_string(key) + "=\"0A0B0C0D0E0F\"\n";
    text += "[Listed]\n";
    for (int key = 0; text.size() < 6 * index_step; ++key)
        text += std::to_string(key) + "=\"0A0B0C0D0E0F\"\n";
    std::vector<std::size_t> steps;
    const SaveIndex index =
        build_index(text, [&](std::size_t at) { steps.push_back(at); }, {"Listed"});
    ASSERT_GE(steps.size(), 4u);
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    EXPECT_LT(steps.back(), text.size());
    EXPECT_GT(steps.back(), 3 * index_step);  // steps inside the listed section too
    expect_index_answers(index, text);
}

// A section first asked for by several threads at once is listed once, the same for all.
TEST(SaveIndex, ASectionAskedForByManyThreadsAtOnceIsListedOnce) {
    std::string text = "[A]\n";
    for (int key = 200'000; key > 0; --key) text += std::to_string(key) + "=\"x\"\n";
    const SaveIndex index = build_index(text);
    const IndexedSection& section = *find_section(index, text, "A");
    std::atomic<bool> go{false};
    std::vector<const SectionLines*> seen(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t) {
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            seen[t] = &section_lines(section, text);
        });
    }
    go.store(true);
    for (std::thread& thread : threads) thread.join();
    for (const SectionLines* lines : seen) EXPECT_EQ(lines, seen[0]);
    EXPECT_EQ(seen[0]->begins.size(), 200'000u);
    EXPECT_EQ(key_count(section, text), 200'000u);
    EXPECT_EQ(find_key(section, text, "1"), std::optional<std::size_t>(text.size() - 6));
}

}  // namespace
}  // namespace qm
