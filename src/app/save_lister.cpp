/*
 * Answers one save-list question synchronously: lists the folder its text names, or notes why that
 * failed, then finds the newest save and free names.
 */
#include "app/save_lister.h"

#include <utility>

#include "core/locations.h"
#include "core/paths.h"

namespace qm {
namespace {

constexpr std::size_t proposal_count = 6;

}  // namespace

SaveListAnswer answer_save_list(const SaveListQuestion& question) {
    const std::filesystem::path folder = save_folder(question.folder_text);
    SaveListAnswer answer{question, {}, {}, {}, {}};
    Result<std::vector<std::string>> saves = list_save_files(folder);
    if (saves) {
        answer.saves = std::move(*saves);
    } else {
        answer.note = "Cannot list the saves in " + path_text(folder) + ": " + saves.error();
    }
    // Runs even when listing failed, with saves then empty.
    answer.newest = newest_save(folder, answer.saves);
    answer.free_names = free_save_names(folder, proposal_count);
    return answer;
}

}  // namespace qm
