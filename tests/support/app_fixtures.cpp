/*
 * Builds application state for tests on real temporary folders, plus two gates that hold
 * background threads at chosen file operations. Every picker call is answered and recorded through
 * a shared FakePicker, so a test sets the answer and reads the calls through its own pointer. Both
 * gates install the os fault hook in their constructors and reset it in their destructors. Their
 * hooks always return 0, pass the test thread's own calls at once, and park other threads on a
 * condition variable until the test releases them.
 */
#include "support/app_fixtures.h"

#include <gtest/gtest.h>

#include <chrono>

#include "app/initial_state.h"
#include "app/save_lists.h"
#include "app/work.h"
#include "core/folder_entries.h"

namespace qm::test {

Environment fake_environment(std::shared_ptr<FakePicker> picker) {
    Environment env;
    // The picker is captured by shared pointer, so the calls recorded here are the ones the test
    // reads. An answer changed after construction is still the one returned.
    env.pick = [picker](PickerKind kind, const std::filesystem::path& start) {
        picker->calls.emplace_back(kind, start);
        return picker->answer;
    };
    env.game_is_running = [] { return false; };
    env.default_save_folder = [] { return std::filesystem::path("/nonexistent/Dark_Deity"); };
    env.find_game_folder = [] { return std::optional<std::filesystem::path>(); };
    env.open_folder = [](const std::filesystem::path&) { return true; };
    env.list_folder = list_folder_entries;  // the tests' own temporary folders
    return env;
}

AppState started_state(const std::filesystem::path& folder, std::shared_ptr<FakePicker> picker) {
    return make_initial_state(folder, folder / "backups", fake_environment(std::move(picker)));
}

std::string save_with(std::size_t count, double gold) {
    SaveSpec shape;
    shape.gold = gold;
    shape.characters.assign(count, CharacterSpec{});
    return save_text(shape);
}

// `broken` must index an existing line of the second section. The line keeps the key
// to_string(broken), so only that character's value changes.
std::string save_with_broken_character(std::size_t count, std::size_t broken, double gold) {
    std::vector<Section> sections =
        save_sections(SaveSpec{gold, std::vector<CharacterSpec>(count)});
    sections[1].lines[broken] =
        value_line(std::to_string(broken), Records().text("info").repeat(1, 4).hex());
    return save_text(sections);
}

std::shared_ptr<std::atomic<int>> work_on_threads(AppState& state) {
    // The count is atomic because work threads call wake_from_work, not the test thread.
    auto wakes = std::make_shared<std::atomic<int>>(0);
    state.env.wake_from_work = [wakes] { ++*wakes; };
    return wakes;
}

bool save_lists_settled(AppState& state) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (;;) {
        settle_save_lists(state);
        if (!state.save_listing.asked) return true;
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

ListingGate::ListingGate() {
    // The hook holds its own copy of the shared pointer and the test thread's id. The state
    // therefore lives as long as any lister still waits, and the test's own listings are never
    // held.
    os::set_fault_hook([shared = shared_, test = std::this_thread::get_id()](os::FileOp op) {
        if (op != os::FileOp::list || std::this_thread::get_id() == test) return 0;
        std::unique_lock lock(shared->mutex);
        ++shared->held;
        shared->changed.notify_all();
        shared->changed.wait_for(lock, std::chrono::minutes(1),
                                 [&] { return shared->open || shared->let_through > 0; });
        // A token is used up only while the gate is closed. For example, with two listers held,
        // let_one_through raises let_through to 1 and both wake. The first to take the lock brings
        // it to 0 and passes, and the other's predicate is false again, so it keeps waiting.
        if (!shared->open && shared->let_through > 0) --shared->let_through;
        return 0;
    });
}

ListingGate::~ListingGate() {
    // Opening first wakes every held lister before the hook is removed.
    open();
    os::set_fault_hook({});
}

bool ListingGate::wait_until_held(int count) {
    std::unique_lock lock(shared_->mutex);
    return shared_->changed.wait_for(lock, std::chrono::minutes(1),
                                     [&] { return shared_->held >= count; });
}

void ListingGate::let_one_through() {
    const std::lock_guard lock(shared_->mutex);
    ++shared_->let_through;
    shared_->changed.notify_all();
}

void ListingGate::open() {
    const std::lock_guard lock(shared_->mutex);
    shared_->open = true;
    shared_->changed.notify_all();
}

WorkGate::WorkGate(AppState& state, os::FileOp op) : state_(state), op_(op) {
    os::set_fault_hook([this](os::FileOp op) {
        if (op != op_ || std::this_thread::get_id() == test_thread_) return 0;
        std::unique_lock lock(mutex_);
        if (!open_) {
            held_ = true;
            changed_.notify_all();
            // A minute is a hang: the test thread waits for this very work (an action that
            // should have waited started more), so let go rather than hang the test program.
            if (!changed_.wait_for(lock, std::chrono::minutes(1), [this] { return open_; })) {
                ADD_FAILURE() << "the work was held for a minute and the gate never opened";
            }
        }
        return 0;
    });
}

WorkGate::~WorkGate() {
    open();
    // Opening must come first, or finish_work would wait for up to a minute on a thread the gate
    // still holds.
    finish_work(state_);
    os::set_fault_hook({});  // no work runs that could be asking it
}

bool WorkGate::wait_until_held() {
    // The held step may belong to a job that an earlier job's result starts (WRITE reads,
    // then writes): on a slow machine that result is not put in place at once, so settle it
    // here as the next frames would.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    std::unique_lock lock(mutex_);
    while (!changed_.wait_for(lock, std::chrono::milliseconds(20), [this] { return held_; })) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        // The lock is dropped while settling because a job that settle_work starts may reach the
        // hook, which needs this mutex.
        lock.unlock();
        settle_work(state_);
        lock.lock();
    }
    return true;
}

void WorkGate::open() {
    const std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
}

}  // namespace qm::test
