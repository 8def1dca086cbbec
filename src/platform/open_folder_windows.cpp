// Windows: Explorer shows the folder; it is started without waiting for it.
#include "core/platform.h"
#include "platform/open_folder.h"

namespace qm {

void open_in_file_manager(const std::filesystem::path& folder) {
    platform::open_in_file_browser(folder);
}

}  // namespace qm
