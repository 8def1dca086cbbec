# The core's sources, shared by src/core/CMakeLists.txt and the fuzz build. The platform side
# is chosen by the including file: core_posix_sources or core_windows_sources.
set(core_sources
    backups.cpp
    change_set.cpp
    game_running.cpp
    item_catalogue.cpp
    locations.cpp
    paths.cpp
    restore.cpp
    platform_common.cpp
    safe_write.cpp
    save_document.cpp
    save_index.cpp
    save_model.cpp
    save_names.cpp
    text.cpp
    value_blob.cpp
    write_lock.cpp)
set(core_posix_sources platform_posix.cpp)
set(core_windows_sources platform_windows.cpp)
