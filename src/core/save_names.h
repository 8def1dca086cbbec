#pragma once
// One rule for what a save is wherever files are backed up, counted, restored or named, so
// that whatever a backup copies comes back on restore and the backup manager's count says how
// many: a name whose extension (the text after the last dot, when that dot is not the first
// character) is "ini" in any letter case. The save list shows a narrower set of names
// (is_save_file_name, save_document.h); every one of them passes this rule too.
#include <filesystem>

namespace qm {

bool counts_as_save(const std::filesystem::path& name);

}  // namespace qm
