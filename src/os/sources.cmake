# The OS layer's sources, shared by src/os/CMakeLists.txt and the fuzz build: what both sides
# share, then each concern's POSIX and Windows side. The including file picks the side.
set(os_sources
    errors.cpp
    fault_hook.cpp
    folders.cpp
    open_folder.cpp)
set(os_posix_sources
    environment_posix.cpp
    errors_posix.cpp
    files_posix.cpp
    folders_posix.cpp
    identity_posix.cpp
    local_time_posix.cpp
    locks_posix.cpp
    open_folder_posix.cpp
    processes_posix.cpp)
set(os_windows_sources
    environment_windows.cpp
    errors_windows.cpp
    files_windows.cpp
    folders_windows.cpp
    identity_windows.cpp
    local_time_windows.cpp
    locks_windows.cpp
    open_folder_windows.cpp
    processes_windows.cpp)
