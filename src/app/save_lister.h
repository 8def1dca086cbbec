#pragma once
// The save folder's disk work: listing its saves, the time of each (for the newest), the free
// "Save{n}.ini" names. On a network share or a cloud-synced folder each call takes as long
// as the share likes, and a hung share never answers; so in the window the listing runs on a
// thread of its own (SaveLister), and the top bar fills in when the answer comes. Without a
// thread (tests, tools) the same question is answered at once.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/answer_thread.h"

namespace qm {

struct AppState;

// The saves of the folder the Folder field names, as it read when asked. An answer to an
// earlier `generation` than the latest question is dropped.
struct SaveListQuestion {
    std::string folder_text;
    std::uint64_t generation = 0;
};

struct SaveListAnswer {
    SaveListQuestion question;
    std::vector<std::string> saves;     // in byte order
    std::string note;                   // why the folder could not be listed; empty when listed
    std::optional<std::string> newest;  // of `saves`
    std::vector<std::string> free_names;
};

// The disk work of one question.
SaveListAnswer answer_save_list(const SaveListQuestion& question);

using SaveLister = AnswerThread<SaveListQuestion, SaveListAnswer>;

// Puts an answer in place after it has been: what the action that asked does once its
// folder's saves are known.
using SaveListThen = std::function<void(AppState&)>;

struct SaveListing {
    std::shared_ptr<SaveLister> lister;  // in the window only
    std::uint64_t generation = 0;
    std::optional<SaveListQuestion> asked;  // not answered yet
    SaveListThen then;                      // for `asked`
    // The Folder field's text whose listing the save list, the selection and the name
    // proposals hold; none before the first answer.
    std::optional<std::string> shown;
};

}  // namespace qm
