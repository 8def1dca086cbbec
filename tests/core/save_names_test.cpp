// One rule for what a save is: what the list shows, backups copy, the manager counts and a
// restore brings back must agree.
#include "core/save_names.h"

#include <gtest/gtest.h>

#include "core/paths.h"
#include "core/save_document.h"

namespace qm {
namespace {

TEST(SaveNames, EveryListedSaveCountsAndCaseNeverMatters) {
    struct Case {
        const char* name;
        bool listed;  // the save list shows it
        bool counts;  // backed up, counted, restored, allowed as a new file's name
    };
    const Case cases[] = {
        {"Save1.ini", true, true},
        {"SAVE9.INI", true, true},
        {"Save2.Ini", true, true},
        {"battlesave.ini", true, true},
        {"BATTLESAVE.INI", true, true},
        {"Mine.ini", false, true},
        {"a.b.iNi", false, true},
        {"..ini", false, true},
        {"Save.ini", false, true},
        {".ini", false, false},
        {"ini", false, false},
        {"Save1.ini.tmp", false, false},
        {"Save1.inix", false, false},
        {"Save1.in", false, false},
        {"copying.tmp", false, false},
        {"source.txt", false, false},
        {"Save1.\xC4\xB1ni", false, false},  // dotless i: not "ini" in any ASCII case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_save_file_name(c.name), c.listed);
        EXPECT_EQ(counts_as_save(path_from_text(c.name)), c.counts);
    }
}

}  // namespace
}  // namespace qm
