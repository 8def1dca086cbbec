#pragma once
// What a restore would change, as the player reads it: the lines of the question before a
// restore, the short summary beside the backup selected in the manager, and the note after a
// restore about files that changed after the question was asked. The comparison itself is
// core/restore_compare.h.
#include <filesystem>
#include <string>
#include <vector>

#include "core/restore_compare.h"

namespace qm {

// File by file, by name: a changed save's name and then its change lines (indented), one
// line for each file to be added, unreadable or not restored, and the unchanged files
// together on one line.
std::vector<std::string> restore_change_lines(const RestoreComparison& comparison);
// "3 characters, gold, 2 items differ", "1 file added", "nothing differs", … in short.
std::string restore_summary(const RestoreComparison& comparison);
// "{names} had changed since the question was asked."; empty when none had.
std::string changed_since_note(const std::vector<std::filesystem::path>& names);

}  // namespace qm
