#pragma once
// The backup manager's disk work: listing the backup folder, counting the saves of a backup,
// looking at their modification times. On a network share or a cloud-synced folder each such
// call takes as long as the share likes, and a hung share never answers; so in the window the
// calls run on a thread of their own (BackupLister). The window's thread hands over the
// questions of each frame and takes the answers in a later one, and the rows fill in as the
// answers come. Without a thread (tests, tools) the same questions are answered at once.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/backup_rows.h"

namespace qm {

// The answers to the questions of app/backup_rows.h.
struct ListingAnswer {
    ListingQuestion question;
    FolderStamp stamp;                                          // the folder as seen now
    std::optional<std::vector<std::filesystem::path>> backups;  // none: `known` still holds
};

struct CountAnswer {
    CountQuestion question;
    BackupRowCount count;
    bool counted = false;  // false: `known` still holds, only looked at again
};

// The disk work of one question, at the wall-clock time `now`.
ListingAnswer answer_listing(const ListingQuestion& question, std::int64_t now);
CountAnswer answer_count(const CountQuestion& question, std::int64_t now);

struct BackupAnswers {
    std::vector<ListingAnswer> listings;
    std::vector<CountAnswer> counts;
};

// One thread that answers the latest questions, one at a time, the listing first.
class BackupLister {
  public:
    // `wake` is called on the lister's thread after each answer, to wake the event loop.
    explicit BackupLister(std::function<void()> wake);
    // Returns at once: a call stuck in the file system is left behind on the thread, which
    // wakes nothing and ends when the call returns.
    ~BackupLister();
    BackupLister(const BackupLister&) = delete;
    BackupLister& operator=(const BackupLister&) = delete;

    // Replaces the questions not yet taken up (a frame asks about the rows it shows now).
    // Questions answered but not yet taken are not asked again.
    void ask(std::optional<ListingQuestion> listing, std::vector<CountQuestion> counts);
    // The answers given since the last take.
    BackupAnswers take();

  private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace qm
