#pragma once
// Inside the POSIX side of the OS layer: the file and folder steps relative to a folder
// descriptor. The path functions (files_posix.cpp, folders_posix.cpp) call them with AT_FDCWD
// and a whole path; a held folder (held_folder_posix.cpp) with its descriptor and a name, so
// both take the same steps and ask the test hook the same questions.
#include <fcntl.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "os/files.h"
#include "os/folders.h"

namespace qm::os {

// read_file (os/files.h); with `follow_links` false a link is refused with link_reason.
Result<std::string> read_file_at(int dir, const std::filesystem::path& name, bool follow_links,
                                 std::size_t limit, const ReadProgress& progress = {});
// write_file (os/files.h).
Status write_file_at(int dir, const std::filesystem::path& name, std::string_view bytes,
                     bool flush_to_disk, const FileKeep& keep);
// write_pieces_in and read_chunks_in (os/held_folder.h).
Status write_pieces_at(int dir, const std::filesystem::path& name, const PieceSource& pieces,
                       bool flush_to_disk, const FileKeep& keep);
Status read_chunks_at(int dir, const std::filesystem::path& name, bool follow_links,
                      std::size_t chunk, const ChunkVisit& visit);
// copy_file (os/files.h), saying what was found at the source.
Result<CopySource> copy_file_at(int from_dir, const std::filesystem::path& from_name,
                                bool follow_links, int to_dir, const std::filesystem::path& to_name,
                                CopyMode mode, bool flush_to_disk, const FileKeep& keep,
                                const CopyProgress& progress = {});
Status rename_at(int from_dir, const std::filesystem::path& from, int to_dir,
                 const std::filesystem::path& to);
Result<bool> rename_no_replace_at(int from_dir, const std::filesystem::path& from, int to_dir,
                                  const std::filesystem::path& to);
Status remove_at(int dir, const std::filesystem::path& name);
// What the file at `name` is when written over: see WriteTarget (os/files.h). Links are not
// resolved here.
WriteTarget target_at(int dir, const std::filesystem::path& name);

// The entries of the open folder `fd`, which stays open and unchanged.
Result<std::vector<DirectoryEntry>> list_fd(int fd);
Status flush_fd(int fd);

}  // namespace qm::os
