// The save folder's listing on the lister's thread, as in the window: frames go on while it
// is held in the file system, nothing offers or acts on the previous folder's saves
// meanwhile, the latest question wins, the answer ends exactly as listing at once does, and
// closing the window never waits for it.
#include "app/save_lister.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/actions.h"
#include "app/initial_state.h"
#include "app/load.h"
#include "app/save_lists.h"
#include "app/work.h"
#include "support/app_fixtures.h"
#include "support/save_folder_fixture.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

const auto listing_base_time = fs::file_time_type::clock::now();

void write_aged(const fs::path& file, const std::string& bytes, int seconds_ago) {
    write_bytes(file, bytes);
    fs::last_write_time(file, listing_base_time - std::chrono::seconds(seconds_ago));
}

// What the lists and the actions on them leave in the state, as text.
std::string lists_outcome(const AppState& state) {
    std::string text = "saves:";
    for (const std::string& name : state.save_files) text += " " + name;
    text += "\nchosen: " + state.selected_save + "\nnote: " + state.save_list_note + "\nproposals:";
    for (const std::string& name : state.name_suggestions) text += " " + name;
    text += "\nnew file: " + state.new_file_name + "\nstatus: " + state.status;
    if (state.popup) text += "\npopup: " + state.popup->title + " / " + state.popup->body;
    text += "\nloaded: " + (state.loaded ? path_text(state.loaded->source_path) : "none");
    return text;
}

class SaveListsOnThreads : public SaveFolderTest {
  protected:
    std::shared_ptr<std::atomic<int>> wakes = work_on_threads(state);
    fs::path other = dir.path() / "other";

    void SetUp() override {
        write_aged(other / "Save5.ini", save_with(2), 300);
        write_aged(other / "Save9.ini", save_with(4), 100);  // the newest
        write_aged(other / "Save3.ini", save_with(1), 200);
    }
    void TearDown() override { stop_save_lister(state.save_listing); }

    void enter_folder(const fs::path& folder) {
        state.folder_text = path_text(folder);
        perform_frame_action(state, action::FolderEntered{});
    }
    std::vector<std::string> listed_saves() const { return state.save_files; }
};

TEST_F(SaveListsOnThreads, AnotherFolderOffersAndActsOnNothingUntilItsListingComes) {
    const std::string status = state.status;
    ASSERT_EQ(state.new_file_name, "Save3.ini");
    {
        ListingGate gate;
        enter_folder(other);
        ASSERT_TRUE(gate.wait_until_held());
        for (int frame = 0; frame < 3; ++frame) settle_save_lists(state);
        EXPECT_TRUE(save_lists_pending(state));
        // Nothing of the previous folder is offered as this one's.
        EXPECT_TRUE(state.save_files.empty());
        EXPECT_TRUE(state.name_suggestions.empty());
        EXPECT_EQ(state.save_list_note, "");
        // The chosen name is still the previous folder's: what acts on it waits.
        EXPECT_EQ(state.selected_save, "Save1.ini");
        for (const FrameAction& waits :
             {FrameAction(action::Load{}), FrameAction(action::PreviewChanges{}),
              FrameAction(action::Write{})}) {
            EXPECT_FALSE(may_act(state, waits)) << waits.index();
        }
        EXPECT_FALSE(may_act(state, JobField::save_choice));
        for (const FrameAction& free :
             {FrameAction(action::BrowseFolder{}), FrameAction(action::FolderEntered{}),
              FrameAction(action::OpenOtherFile{}), FrameAction(action::ManageBackups{})}) {
            EXPECT_TRUE(may_act(state, free)) << free.index();
        }
        EXPECT_TRUE(may_act(state, JobField::folder));
        state.gold_input = "+1";
        perform_frame_action(state, action::Load{});
        perform_frame_action(state, action::PreviewChanges{});
        perform_frame_action(state, action::Write{});
        EXPECT_FALSE(work_running(state));
        EXPECT_EQ(state.status, status);
        EXPECT_EQ(state.preview_text, "");
        EXPECT_FALSE(state.popup);
    }
    ASSERT_TRUE(save_lists_settled(state));
    EXPECT_FALSE(save_lists_pending(state));
    EXPECT_EQ(listed_saves(), (std::vector<std::string>{"Save3.ini", "Save5.ini", "Save9.ini"}));
    EXPECT_EQ(state.selected_save, "Save9.ini");
    EXPECT_EQ(state.new_file_name, "Save1.ini");  // Save3.ini is taken here
    EXPECT_TRUE(may_act(state, action::Load{}));
    EXPECT_TRUE(may_act(state, JobField::save_choice));
    EXPECT_GT(*wakes, 0) << "the answer never woke the window";
}

TEST_F(SaveListsOnThreads, TheLatestQuestionWins) {
    const fs::path third = dir.path() / "third";
    write_bytes(third / "Save6.ini", save_with(2));
    {
        ListingGate gate;
        enter_folder(other);
        ASSERT_TRUE(gate.wait_until_held());  // the lister is busy with `other`
        enter_folder(third);
        gate.open();
        // Frame after frame: the answer for `other` comes first and is dropped.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (state.save_listing.asked && std::chrono::steady_clock::now() < give_up) {
            settle_save_lists(state);
            ASSERT_TRUE(state.save_files.empty() ||
                        state.save_files == std::vector<std::string>{"Save6.ini"})
                << state.save_files.front();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ASSERT_FALSE(state.save_listing.asked);
    EXPECT_EQ(listed_saves(), std::vector<std::string>{"Save6.ini"});
    EXPECT_EQ(state.selected_save, "Save6.ini");

    // An answer for a folder the field no longer names (typing goes on) is dropped too.
    {
        ListingGate gate;
        enter_folder(other);
        ASSERT_TRUE(gate.wait_until_held());
        state.folder_text = path_text(dir.path() / "oth");
        const int before = *wakes;
        gate.open();
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (*wakes == before && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_GT(*wakes, before) << "the listing never answered";
        settle_save_lists(state);
        EXPECT_TRUE(state.save_files.empty());
        EXPECT_TRUE(save_lists_pending(state));
        EXPECT_FALSE(may_act(state, action::Load{}));
    }
    enter_folder(other);
    ASSERT_TRUE(save_lists_settled(state));
    EXPECT_EQ(listed_saves(), (std::vector<std::string>{"Save3.ini", "Save5.ini", "Save9.ini"}));
}

// After WRITE or a restore the same folder is listed again: until the answer, the lists and
// the chosen save stay as they were, and nothing waits.
TEST_F(SaveListsOnThreads, TheSameFolderKeepsItsListsUntilTheAnswer) {
    state.selected_save = "Save2.ini";
    {
        ListingGate gate;
        write_bytes(saves / "Save3.ini", save_with(1));
        refresh_save_lists(state);
        ASSERT_TRUE(gate.wait_until_held());
        settle_save_lists(state);
        EXPECT_FALSE(save_lists_pending(state));
        EXPECT_EQ(listed_saves(), (std::vector<std::string>{"Save1.ini", "Save2.ini"}));
        EXPECT_EQ(state.selected_save, "Save2.ini");
        EXPECT_EQ(state.new_file_name, "Save3.ini");
        EXPECT_TRUE(may_act(state, action::Load{}));
        EXPECT_TRUE(may_act(state, action::Write{}));
        EXPECT_TRUE(may_act(state, JobField::save_choice));
    }
    ASSERT_TRUE(save_lists_settled(state));
    EXPECT_EQ(listed_saves(), (std::vector<std::string>{"Save1.ini", "Save2.ini", "Save3.ini"}));
    EXPECT_EQ(state.selected_save, "Save2.ini");
    EXPECT_EQ(state.new_file_name, "Save4.ini");  // Save3.ini is taken now
}

// Two questions about the same folder (WRITE ended, then a restore): the earlier answer,
// which misses what came between, is dropped, and the later one is put in place.
TEST_F(SaveListsOnThreads, AnEarlierAnswerForTheSameFolderIsDropped) {
    ListingGate gate;
    refresh_save_lists(state);
    ASSERT_TRUE(gate.wait_until_held());
    refresh_save_lists(state);  // waits for the lister to be free
    const int before = *wakes;
    gate.let_one_through();
    ASSERT_TRUE(gate.wait_until_held(2));  // the first has answered; the second is held
    ASSERT_GT(*wakes, before);
    settle_save_lists(state);
    EXPECT_TRUE(state.save_listing.asked) << "an earlier question's answer was taken";
    write_bytes(saves / "Save3.ini", save_with(1));
    gate.open();
    ASSERT_TRUE(save_lists_settled(state));
    EXPECT_EQ(listed_saves(), (std::vector<std::string>{"Save1.ini", "Save2.ini", "Save3.ini"}));
}

// The listing held until the work the steps start has ended, then answered: the same lists,
// choice, status and message as listing at once.
TEST_F(SaveListsOnThreads, AnswersLaterEndExactlyAsListingAtOnce) {
    write_bytes(other / "Mine.ini", "not a save");
    write_bytes(other / "Tuned.ini", save_with(3, 42));
    struct Case {
        const char* name;
        std::function<void(AppState&)> steps;
    };
    const Case cases[] = {
        {"a folder typed",
         [&](AppState& s) {
             s.folder_text = path_text(other);
             folder_typed(s);
         }},
        {"a missing folder typed",
         [&](AppState& s) {
             s.folder_text = path_text(dir.path() / "missing");
             folder_typed(s);
         }},
        {"a save of another folder opened",
         [&](AppState& s) { open_save_path(s, other / "Save5.ini"); }},
        // Not offered by the list, and not loaded: it stays chosen all the same.
        {"an unreadable file of another folder opened",
         [&](AppState& s) { open_save_path(s, other / "Mine.ini"); }},
        {"a file the list does not offer opened",
         [&](AppState& s) { open_save_path(s, other / "Tuned.ini"); }},
    };
    for (const Case& c : cases) {
        const auto run = [&](bool threaded) {
            SaveFolder f;
            if (threaded) (void)work_on_threads(f.state);
            {
                ListingGate gate;
                c.steps(f.state);
                finish_work(f.state);
            }
            EXPECT_TRUE(save_lists_settled(f.state)) << c.name;
            stop_save_lister(f.state.save_listing);
            std::string text = lists_outcome(f.state);
            const std::string root = path_text(f.dir.path());
            for (std::size_t at; (at = text.find(root)) != std::string::npos;)
                text.replace(at, root.size(), "<dir>");
            return text;
        };
        EXPECT_EQ(run(true), run(false)) << c.name;
    }
}

// At start the window opens while the folder is still being listed; an empty folder is
// told once the answer says so.
TEST(SaveListsAtStart, TheWindowOpensBeforeTheListingAndTellsAnEmptyFolderAfter) {
    const TempDir dir;
    fs::create_directories(dir.path() / "empty");
    Environment env = fake_environment(std::make_shared<FakePicker>());
    auto wakes = std::make_shared<std::atomic<int>>(0);
    env.wake_from_work = [wakes] { ++*wakes; };
    std::optional<AppState> state;
    {
        ListingGate gate;  // the start's sweep of leftovers is held too: it waits a moment only
        state = make_initial_state(dir.path() / "empty", dir.path() / "backups", env);
        EXPECT_TRUE(save_lists_pending(*state));
        EXPECT_EQ(state->status, "Pick a save file, then press Load.");
        EXPECT_FALSE(may_act(*state, action::Load{}));
        ASSERT_TRUE(gate.wait_until_held(2));
    }
    ASSERT_TRUE(save_lists_settled(*state));
    EXPECT_TRUE(state->status.starts_with("No saves in " + path_text(dir.path() / "empty") + "."))
        << state->status;
    EXPECT_GT(*wakes, 0);
    stop_save_lister(state->save_listing);
}

TEST_F(SaveListsOnThreads, ClosingTheWindowDoesNotWaitForAHeldListing) {
    ListingGate gate;
    enter_folder(other);
    ASSERT_TRUE(gate.wait_until_held());
    // Were the listing waited for, closing would hang until the gate opens: caught here.
    auto closing = std::async(std::launch::async, [this] { return end_work(state); });
    const bool closed = closing.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
    gate.open();
    ASSERT_TRUE(closed) << "closing waited for the save folder's listing";
    EXPECT_FALSE(state.save_listing.lister);
}

// The thread behind the listers: a call stuck when its owner goes is left behind, and once it
// returns it wakes no window.
TEST(AnswerThread, AStuckCallIsLeftBehindAndWakesNothingAfter) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> gone;  // the thread has let go of everything, its answer too
    auto signal = std::make_shared<std::promise<void>>(std::move(gone));
    std::future<void> thread_gone = signal->get_future();
    auto wakes = std::make_shared<std::atomic<int>>(0);
    auto started = std::make_shared<std::promise<void>>();
    std::future<void> call_started = started->get_future();
    using Answer = std::shared_ptr<int>;
    std::optional<AnswerThread<int, Answer>> thread;
    thread.emplace(
        [released, signal, started](const int& question) {
            started->set_value();
            released.wait();
            return Answer(new int(question), [signal](int* value) {
                delete value;
                signal->set_value();
            });
        },
        [wakes] { ++*wakes; });
    thread->ask(7);
    ASSERT_EQ(call_started.wait_for(std::chrono::minutes(1)), std::future_status::ready);
    EXPECT_FALSE(thread->take(std::chrono::milliseconds(1)));
    auto closing = std::async(std::launch::async, [&thread] { thread.reset(); });
    const bool closed = closing.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
    release.set_value();
    ASSERT_TRUE(closed) << "the owner waited for a stuck call";
    ASSERT_EQ(thread_gone.wait_for(std::chrono::minutes(1)), std::future_status::ready);
    EXPECT_EQ(*wakes, 0);
}

TEST(AnswerThread, KeepsTheLatestAnswerAndAsksOnlyTheLatestQuestion) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto asked = std::make_shared<std::vector<int>>();
    std::mutex mutex;
    AnswerThread<int, int> thread(
        [&, released](const int& question) {
            {
                const std::lock_guard lock(mutex);
                asked->push_back(question);
            }
            if (question == 1) released.wait();
            return question * 10;
        },
        {});
    thread.ask(1);
    // 2 is replaced by 3 before the thread is free to take it up.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (;;) {
        {
            const std::lock_guard lock(mutex);
            if (!asked->empty() || std::chrono::steady_clock::now() > give_up) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    thread.ask(2);
    thread.ask(3);
    release.set_value();
    int last = 0;
    while (last != 30 && std::chrono::steady_clock::now() < give_up) {
        if (const std::optional<int> answer = thread.take(std::chrono::milliseconds(10))) {
            last = *answer;
        }
    }
    EXPECT_EQ(last, 30);
    const std::lock_guard lock(mutex);
    EXPECT_EQ(*asked, (std::vector<int>{1, 3}));
}

}  // namespace
}  // namespace qm::test
