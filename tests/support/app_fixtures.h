#pragma once
// The application state on real temporary folders, with a picker the test answers for.
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/state.h"
#include "os/fault_hook.h"
#include "support/fixtures.h"

namespace qm::test {

struct FakePicker {
    PickerAnswer answer;  // what every call returns
    std::vector<std::pair<PickerKind, std::filesystem::path>> calls;
};

// A picker that records its calls and returns `picker->answer`; the rest of the system is
// harmless: the game never runs, the default save folder is nowhere, the chooser lists the
// real folders it is shown (the tests' own) and offers no places.
Environment fake_environment(std::shared_ptr<FakePicker> picker);

// The state as the window first shows it, for `folder`.
AppState started_state(const std::filesystem::path& folder,
                       std::shared_ptr<FakePicker> picker = std::make_shared<FakePicker>());

// A valid save with `count` characters and the given gold.
std::string save_with(std::size_t count, double gold = 12500);
// The same with character `broken` lacking its stats marker: "#{broken}: missing 'stats'".
std::string save_with_broken_character(std::size_t count, std::size_t broken, double gold = 12500);

// Long work on a thread of its own, as in the window; returns the count of the wake-ups the
// work asked for.
std::shared_ptr<std::atomic<int>> work_on_threads(AppState& state);

// Waits (at most a minute: a hang) until the save lists' latest question is answered and in
// place, settling them as the frames would; false when it never was.
bool save_lists_settled(AppState& state);

// Holds every folder listing of other threads than the test's (the listers') until opened.
// The hook keeps its state alive by itself, so a lister thread still in it after the test is
// harmless.
class ListingGate {
  public:
    ListingGate();
    ~ListingGate();
    ListingGate(const ListingGate&) = delete;
    ListingGate& operator=(const ListingGate&) = delete;
    // Waits (at most a minute: a hang) until `count` listings were held in all.
    bool wait_until_held(int count = 1);
    // Lets one held listing (or the next to come) go on; the others stay held.
    void let_one_through();
    void open();

  private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        int held = 0;
        int let_through = 0;
        bool open = false;
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

// Holds the work's thread at its first file operation of one kind until open() (or a minute,
// a hang, then a test failure); the same operations on the test's own thread pass. On destruction
// it opens and waits for the work (and what its results start) to end, so declare it after the
// state it holds.
class WorkGate {
  public:
    WorkGate(AppState& state, os::FileOp op);
    ~WorkGate();
    WorkGate(const WorkGate&) = delete;
    WorkGate& operator=(const WorkGate&) = delete;

    // Waits (at most a minute: a hang, not a slow machine) until the work is held.
    bool wait_until_held();
    void open();

  private:
    AppState& state_;
    os::FileOp op_;
    std::thread::id test_thread_ = std::this_thread::get_id();
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool open_ = false;
};

}  // namespace qm::test
