/*
 * Answers two kinds of question about backups on a detached thread that holds the shared state
 * alone: a listing of a backup folder and a count of the saves in one backup. Each answer reuses
 * what the asker already knew while stamp_holds accepts the folder's modified time and the clock,
 * and reads the disk only otherwise. BackupLister::ask sets the waiting questions, Shared::run
 * answers them one at a time, and take hands over every answer given since the last take.
 */
#include "app/backup_lister.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <variant>

#include "core/backups.h"
#include "os/identity.h"

namespace qm {
namespace {

std::optional<std::int64_t> modified_time(const std::filesystem::path& folder) {
    const Result<os::FileInfo> info = os::metadata(folder);
    if (!info) return std::nullopt;
    return info->last_write_ns;
}

bool same_question(const ListingQuestion& a, const ListingQuestion& b) {
    return a.folder == b.folder && a.generation == b.generation;
}

bool same_question(const CountQuestion& a, const CountQuestion& b) {
    return a.backup == b.backup && a.generation == b.generation;
}

}  // namespace

ListingAnswer answer_listing(const ListingQuestion& question, std::int64_t now) {
    // The time is read before the listing: a change while it lists shows at the next look.
    const std::optional<std::int64_t> modified = modified_time(question.folder);
    // When the known stamp still holds, the answer carries that stamp and no listing, and the
    // folder is not listed.
    if (question.known && stamp_holds(*question.known, modified, now)) {
        return ListingAnswer{question, *question.known, std::nullopt};
    }
    return ListingAnswer{question, FolderStamp{modified, now}, list_backups(question.folder)};
}

CountAnswer answer_count(const CountQuestion& question, std::int64_t now) {
    const std::optional<std::int64_t> modified = modified_time(question.backup);
    // A count that still holds comes back with only looked_at moved to now and false for a fresh
    // count; otherwise the backup's saves are counted again under a new stamp.
    if (question.known && stamp_holds(question.known->stamp, modified, now)) {
        BackupRowCount count = *question.known;
        count.looked_at = now;
        return CountAnswer{question, count, false};
    }
    return CountAnswer{
        question,
        BackupRowCount{count_backup_saves(question.backup), FolderStamp{modified, now}, now}, true};
}

struct BackupLister::Shared {
    std::mutex mutex;
    std::condition_variable asked;
    std::optional<ListingQuestion> listing;
    std::vector<CountQuestion> counts;  // the next one first
    BackupAnswers answers;
    bool stop = false;
    // Held while waking, so the destructor returns only once no wake is under way.
    std::mutex wake_mutex;
    std::function<void()> wake;

    using Question = std::variant<ListingQuestion, CountQuestion>;

    // The next question, or none once the lister is gone.
    std::optional<Question> next() {
        std::unique_lock lock(mutex);
        // stop is tested first, so questions still waiting when the lister goes are never
        // answered.
        asked.wait(lock, [this] { return stop || listing || !counts.empty(); });
        if (stop) return std::nullopt;
        if (listing) return Question(*std::exchange(listing, std::nullopt));
        Question question = std::move(counts.front());
        counts.erase(counts.begin());
        return question;
    }

    // Keeps the answer for the next take; the same question asked again while it was being
    // answered is dropped.
    template <class Answer>
    void answered(Answer answer) {
        {
            const std::lock_guard lock(mutex);
            if constexpr (std::is_same_v<Answer, ListingAnswer>) {
                // Only a waiting listing equal to the one just answered, by folder and generation,
                // is dropped; a newer generation asked meanwhile stays to be answered.
                if (listing && same_question(*listing, answer.question)) listing.reset();
                answers.listings.push_back(std::move(answer));
            } else {
                std::erase_if(counts, [&](const CountQuestion& question) {
                    return same_question(question, answer.question);
                });
                answers.counts.push_back(std::move(answer));
            }
        }
        // The answer is stored and the main mutex released before the wake, so a take the wake
        // prompts finds the answer already there.
        const std::lock_guard lock(wake_mutex);
        if (wake) wake();
    }

    void run() {
        while (const std::optional<Question> question = next()) {
            if (const auto* listing_question = std::get_if<ListingQuestion>(&*question)) {
                answered(answer_listing(*listing_question, wall_clock_ns()));
            } else {
                answered(answer_count(std::get<CountQuestion>(*question), wall_clock_ns()));
            }
        }
    }
};

BackupLister::BackupLister(std::function<void()> wake) : shared_(std::make_shared<Shared>()) {
    shared_->wake = std::move(wake);
    // The thread holds the shared part alone: it may outlive the lister, stuck in a call.
    std::thread([shared = shared_] { shared->run(); }).detach();
}

BackupLister::~BackupLister() {
    {
        // wake is cleared before stop is set, under its own mutex, so once this returns any wake
        // under way has finished and none follows, even while the thread is still inside a disk
        // call.
        const std::lock_guard lock(shared_->wake_mutex);
        shared_->wake = nullptr;
    }
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->stop = true;
    }
    shared_->asked.notify_all();
}

void BackupLister::ask(std::optional<ListingQuestion> listing, std::vector<CountQuestion> counts) {
    {
        const std::lock_guard lock(shared_->mutex);
        const BackupAnswers& untaken = shared_->answers;
        // A question whose answer already waits untaken is dropped rather than answered again.
        if (listing && std::any_of(untaken.listings.begin(), untaken.listings.end(),
                                   [&](const ListingAnswer& answer) {
                                       return same_question(answer.question, *listing);
                                   })) {
            listing.reset();
        }
        std::erase_if(counts, [&](const CountQuestion& question) {
            return std::any_of(untaken.counts.begin(), untaken.counts.end(),
                               [&](const CountAnswer& answer) {
                                   return same_question(answer.question, question);
                               });
        });
        // The waiting questions are replaced, not added to: a call with no listing clears one
        // still waiting, and the count queue becomes the new list in its given order.
        shared_->listing = std::move(listing);
        shared_->counts = std::move(counts);
    }
    shared_->asked.notify_all();
}

BackupAnswers BackupLister::take() {
    const std::lock_guard lock(shared_->mutex);
    // Every answer since the last take, in the order given; the next take starts from empty.
    return std::exchange(shared_->answers, BackupAnswers{});
}

}  // namespace qm
