# The core's sources, shared by src/core/CMakeLists.txt and the fuzz build. The OS calls they
# make are src/os (src/os/sources.cmake).
set(core_sources
    backups.cpp
    change_lines.cpp
    change_set.cpp
    copy_tally.cpp
    folder_entries.cpp
    free_space.cpp
    game_running.cpp
    item_catalogue.cpp
    leftovers.cpp
    locations.cpp
    paths.cpp
    read_back.cpp
    restore.cpp
    restore_compare.cpp
    safe_write.cpp
    save_document.cpp
    save_index.cpp
    save_compare.cpp
    save_model.cpp
    save_names.cpp
    text.cpp
    value_blob.cpp
    write_with_backup.cpp
    write_lock.cpp)
