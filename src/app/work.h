#pragma once
// Long work off the window's thread. Load, Preview, WRITE, "Back up now" and restores read
// and write whole saves, seconds for a large one. Each such action is split in two:
//  - a job, which works on copies of what it needs (paths, the change set, the environment)
//    and never touches the application state, so it can run on a thread of its own;
//  - its result: a step that puts what the job found into the state, on the window's
//    thread, with the same changes and messages, in the same order, as doing it all at once.
// While a job runs the frame keeps drawing and shows the job's progress, and every action
// that could interfere with it waits (may_act in app/actions.h; the panels draw them
// disabled).
// A job that only reads may be left behind when the window closes (a read of a hung network
// share must not keep a hidden process alive); one that writes is waited for, so it ends
// whole.
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/backups.h"
#include "core/save_document.h"

namespace qm {

struct AppState;

// Progress that moves in small steps wakes the event loop no more often than this.
inline constexpr std::chrono::milliseconds progress_wake_interval{40};

// What the running job is doing: a line of text and how far it is, from 0 to 1.
struct ProgressView {
    std::string text;
    float fraction = 0.0f;
};

// Written by the job, read by the frame. Shared by both, so a job left behind keeps it.
class WorkProgress {
  public:
    WorkProgress(std::function<void()> wake, std::string first_step)
        : view_{std::move(first_step), 0.0f}, shown_(view_), wake_(std::move(wake)) {}
    // Replaces what the progress bar shows and wakes the event loop to draw it: at once for a
    // new text, and for a new fraction once progress_wake_interval has passed since the window
    // was last given a change (a frame each few milliseconds would take the processor from the
    // work). A fraction that wakes nothing waits for the loop to come for it (unseen_due), so
    // a job that then blocks for a while (a flush of many megabytes) leaves no stale bar.
    void report(std::string text, float fraction);
    ProgressView view() const;
    // The view for a frame being built: the latest when a change was woken for or is due (the
    // window has seen it from now on), else the one shown before.
    ProgressView show();
    // When a frame is due to show a change that woke nothing: progress_wake_interval after the
    // window was last given a change. Nothing while it has seen every change.
    std::optional<std::chrono::steady_clock::time_point> unseen_due() const;
    // Wakes the event loop, unless the window has gone.
    void wake();
    // The window is going: once this returns, no wake runs or will run, so a job left behind
    // never calls into a window system that has shut down.
    void window_gone();

  private:
    mutable std::mutex mutex_;
    ProgressView view_;
    std::chrono::steady_clock::time_point last_seen_{};  // a change woken for or taken
    bool unseen_ = false;                                // a change since then woke nothing
    bool given_ = false;                                 // a change woken for, not yet shown
    ProgressView shown_;                                 // what the last frame showed
    std::mutex wake_mutex_;
    std::function<void()> wake_;
};

// What a job does to files, which decides what closing the window does with it.
enum class JobKind {
    read,   // reads only (Load, Preview, WRITE's first reading): may be left behind
    write,  // writes a save, a backup or a restore: the window waits until it has ended
};

// Puts a job's outcome into the state; runs on the window's thread.
using WorkResult = std::function<void(AppState&)>;
// The job itself. It must not touch the application state.
using Job = std::function<WorkResult(WorkProgress&)>;

// Ready once the thread of a job has ended and let go of everything the job held.
using JobEnded = std::shared_future<void>;

struct RunningWork {
    std::string name;  // the control that started it, as messages name it: "Load", "WRITE"
    JobKind kind = JobKind::write;
    std::shared_ptr<WorkProgress> progress;
    std::future<WorkResult> result;
    JobEnded ended;
    std::jthread thread;  // dropping the record waits for the job to end
};

// Starts a job, at most one at a time. With the environment's wake_from_work set, the job
// runs on a thread of its own; a job that ends within a moment (a small save) has its result
// put in place at once, so quick actions show no flash of progress. Without it, the job and
// its result run here and now, before this returns (tests, tools without a window).
// `name` is the control that started the job ("Load", "WRITE"), for messages about it.
void start_work(AppState& state, std::string name, std::string first_step, JobKind kind, Job job);
bool work_running(const AppState& state);
// What the running job is doing, for the frame being built; nothing when no job runs.
std::optional<ProgressView> work_progress(const AppState& state);
// While a job runs, how long the event loop may sleep before it looks at the job's progress
// again: until a change that woke nothing is due, at most progress_wake_interval (a change
// may come just as the loop goes to sleep). Nothing when no job runs.
std::optional<double> seconds_to_progress_check(const AppState& state);
// A change of the running job's progress that woke nothing is due to be drawn.
bool progress_due(const AppState& state);
// Puts the result of a job that has ended into the state; nothing while the job still runs.
// Called at the start of every frame.
void settle_work(AppState& state);
// Waits for the running job and for every job its result starts, putting each result in
// place.
void finish_work(AppState& state);
// The window is closing: drops the running job's result and starts nothing new; the backup
// manager's lister (app/backup_lister.h) and the save folder's (app/save_lister.h) go too,
// leaving a call stuck on a share behind. A write
// is waited for, so whatever it writes is complete on disk when this returns. A read is left behind
// on its thread, which works on copies and wakes nothing from now on; what it returns then is the
// read's end, for a caller that wants to wait for it after all (tests).
std::optional<JobEnded> end_work(AppState& state);

// A result that only shows a message.
WorkResult message_when_done(std::string title, std::string body);
// The result of a job that made a backup or tried to: the backup manager lists the backup
// folder again, then `result` is put in place.
WorkResult backups_changed_then(WorkResult result);
// "Reading {file name}…"
std::string reading_step(const std::filesystem::path& file);
// A read of `file` shown as "Reading {file name}…", moving the bar from `from` to `to`.
LoadProgress reading_progress(WorkProgress& progress, const std::filesystem::path& file, float from,
                              float to);
// Progress of a backup's, a restore's or a comparison's files as "{verb} {k} of {n} files…",
// moving the bar from `from` to `to`: with the bytes copied where they are counted, else
// with the files begun.
FileProgress file_steps(WorkProgress& progress, std::string verb, float from, float to);

}  // namespace qm
