#pragma once
// One rule for what a save is wherever files are backed up, counted, restored or named, so
// that whatever a backup copies comes back on restore and the backup manager's count says how
// many: a name whose extension (the text after the last dot, when that dot is not the first
// character) is "ini" in any letter case. The save list shows a narrower set of names
// (is_save_file_name, save_document.h); every one of them passes this rule too.
#include <filesystem>

namespace qm {

bool counts_as_save(const std::filesystem::path& name);

// Names Windows keeps for devices: CON, PRN, AUX, NUL, COM0 to COM9 and LPT0 to LPT9 (with the
// digits ¹, ² and ³ too), CONIN$ and CONOUT$; in any letter case, with any extension, and with
// spaces before the dot. Such a name opens the device, not a file, so no save can have one.
// Refused for new files on every system: a save folder may be shared with Windows.
bool is_reserved_device_name(const std::filesystem::path& name);

// The rule of is_reserved_device_name, as a message says it.
inline constexpr const char* reserved_names_rule =
    "Windows keeps CON, PRN, AUX, NUL, COM0\u2013COM9 and LPT0\u2013LPT9 for devices, with any "
    "extension and in any letter case";

}  // namespace qm
