#include "app/work.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "app/save_lists.h"
#include "app/state.h"
#include "core/paths.h"

namespace qm {
namespace {

// How long the window's thread waits for a job it has just started before drawing on: well
// inside the time of a frame, and enough for the work on a save of ordinary size.
constexpr std::chrono::milliseconds quick_work{30};

bool has_ended(const RunningWork& work, std::chrono::milliseconds wait) {
    return work.result.wait_for(wait) == std::future_status::ready;
}

}  // namespace

void WorkProgress::report(std::string text, float fraction) {
    const auto now = std::chrono::steady_clock::now();
    {
        const std::lock_guard lock(mutex_);
        const bool new_step = text != view_.text;
        view_ = ProgressView{std::move(text), fraction};
        if (!new_step && now - last_seen_ < progress_wake_interval) {
            unseen_ = true;
            return;
        }
        last_seen_ = now;
        unseen_ = false;
        given_ = true;
    }
    wake();
}

ProgressView WorkProgress::view() const {
    const std::lock_guard lock(mutex_);
    return view_;
}

ProgressView WorkProgress::show() {
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard lock(mutex_);
    // A frame built for anything else (the pointer, or the one more frame after a change)
    // shows what was shown until a change is given or due: taking every small step there
    // would make each frame differ from the last, and frames would follow each other as fast
    // as they are drawn, taking the processor from the work.
    const bool due = unseen_ && now - last_seen_ >= progress_wake_interval;
    if (given_ || due || view_.text != shown_.text) {
        if (unseen_) last_seen_ = now;
        unseen_ = false;
        given_ = false;
        shown_ = view_;
    }
    return shown_;
}

std::optional<std::chrono::steady_clock::time_point> WorkProgress::unseen_due() const {
    const std::lock_guard lock(mutex_);
    if (!unseen_) return std::nullopt;
    return last_seen_ + progress_wake_interval;
}

void WorkProgress::wake() {
    // Held while waking, so window_gone() returns only once no wake is under way.
    const std::lock_guard lock(wake_mutex_);
    if (wake_) wake_();
}

void WorkProgress::window_gone() {
    const std::lock_guard lock(wake_mutex_);
    wake_ = nullptr;
}

void start_work(AppState& state, std::string name, std::string first_step, JobKind kind, Job job) {
    // The actions that start work wait while a job runs; should one slip through, the earlier
    // job ends first, so two never run at once.
    finish_work(state);
    const std::function<void()>& wake = state.env.wake_from_work;
    auto progress = std::make_shared<WorkProgress>(wake, std::move(first_step));
    if (!wake) {
        const WorkResult result = job(*progress);
        result(state);
        return;
    }
    std::packaged_task<WorkResult()> task(
        [job = std::move(job), progress] { return job(*progress); });
    std::promise<void> ended;
    RunningWork work{
        std::move(name), kind, progress, task.get_future(), ended.get_future().share(), {}};
    work.thread =
        std::jthread([task = std::move(task), progress, ended = std::move(ended)]() mutable {
            task();
            progress->wake();  // the result is ready: the frame puts it in place
            // Everything the job held goes before it says it has ended, so whoever waits for a
            // job left behind may then drop what the job came from.
            task = {};
            progress.reset();
            ended.set_value();
        });
    state.work = std::move(work);
    if (has_ended(*state.work, quick_work)) settle_work(state);
}

bool work_running(const AppState& state) {
    return state.work.has_value();
}

std::optional<ProgressView> work_progress(const AppState& state) {
    if (!state.work) return std::nullopt;
    return state.work->progress->show();
}

std::optional<double> seconds_to_progress_check(const AppState& state) {
    if (!state.work) return std::nullopt;
    std::chrono::duration<double> wait = progress_wake_interval;
    if (const auto due = state.work->progress->unseen_due()) {
        wait = std::clamp<std::chrono::duration<double>>(
            *due - std::chrono::steady_clock::now(), std::chrono::duration<double>::zero(), wait);
    }
    return wait.count();
}

bool progress_due(const AppState& state) {
    if (!state.work) return false;
    const auto due = state.work->progress->unseen_due();
    return due && *due <= std::chrono::steady_clock::now();
}

void settle_work(AppState& state) {
    if (!state.work || !has_ended(*state.work, std::chrono::milliseconds(0))) return;
    RunningWork ended = std::move(*state.work);
    state.work.reset();
    const WorkResult result = ended.result.get();
    ended.thread.join();
    result(state);  // may start the next job
}

void finish_work(AppState& state) {
    while (state.work) {
        state.work->result.wait();
        settle_work(state);
    }
}

std::optional<JobEnded> end_work(AppState& state) {
    stop_backup_lister(state.backup_rows);        // it only reads: left behind like a read
    stop_summary_comparer(state.backup_summary);  // it only reads: left behind like a read
    stop_save_lister(state.save_listing);         // it only reads: left behind like a read
    if (!state.work) return std::nullopt;
    RunningWork work = std::move(*state.work);
    state.work.reset();
    work.progress->window_gone();
    if (work.kind == JobKind::write) return std::nullopt;  // dropping `work` waits for it
    // A read works on copies of what it needs and shares only its progress: it may go on
    // alone, and whatever it finds is dropped with its thread.
    work.thread.detach();
    return work.ended;
}

WorkResult message_when_done(std::string title, std::string body) {
    return [title = std::move(title), body = std::move(body)](AppState& state) {
        show_message(state, title, body);
    };
}

WorkResult backups_changed_then(WorkResult result) {
    return [result = std::move(result)](AppState& state) {
        backup_rows_changed(state.backup_rows);
        backup_summary_out_of_date(state.backup_summary);
        result(state);
    };
}

std::string reading_step(const std::filesystem::path& file) {
    return "Reading " + path_text(file.filename()) + "\u2026";
}

LoadProgress reading_progress(WorkProgress& progress, const std::filesystem::path& file, float from,
                              float to) {
    return [&progress, step = reading_step(file), from, to](float done) {
        progress.report(step, from + (to - from) * done);
    };
}

namespace {

// How far through its files the work is, from 0 to 1.
float files_done(const FileStep& step) {
    if (step.bytes > 0) {
        return static_cast<float>(
            std::min(1.0, static_cast<double>(step.bytes_done) / static_cast<double>(step.bytes)));
    }
    return step.files == 0 ? 0.0f : static_cast<float>(step.file - 1) / step.files;
}

}  // namespace

FileProgress file_steps(WorkProgress& progress, std::string verb, float from, float to) {
    return [&progress, verb = std::move(verb), from, to](const FileStep& step) {
        progress.report(verb + " " + std::to_string(step.file) + " of " +
                            std::to_string(step.files) + " files\u2026",
                        from + (to - from) * files_done(step));
    };
}

}  // namespace qm
