#pragma once
// One thread that answers the latest question about the disk: the window's thread asks and
// takes the answer in a later frame, so a call held up on a network share never holds up a
// frame. A question asked while another waits replaces it; the answer kept is the latest one
// given. The thread holds its shared part alone, so the owner may go while a call is stuck in
// the file system: the call is left behind, wakes nothing and ends when the call returns.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace qm {

template <class Question, class Answer>
class AnswerThread {
  public:
    using Work = std::function<Answer(const Question&)>;

    // `work` answers a question on the thread; `wake` is called there after each answer, to
    // wake the event loop.
    AnswerThread(Work work, std::function<void()> wake) : shared_(std::make_shared<Shared>()) {
        shared_->work = std::move(work);
        shared_->wake = std::move(wake);
        std::thread([shared = shared_] { shared->run(); }).detach();
    }
    // Returns at once; once it has, no wake runs or will run.
    ~AnswerThread() {
        {
            const std::lock_guard lock(shared_->wake_mutex);
            shared_->wake = nullptr;
        }
        {
            const std::lock_guard lock(shared_->mutex);
            shared_->stop = true;
        }
        shared_->changed.notify_all();
    }
    AnswerThread(const AnswerThread&) = delete;
    AnswerThread& operator=(const AnswerThread&) = delete;

    // Replaces a question not yet taken up.
    void ask(Question question) {
        {
            const std::lock_guard lock(shared_->mutex);
            shared_->question = std::move(question);
        }
        shared_->changed.notify_all();
    }
    // The latest answer given since the last take, waiting for one at most `patience`.
    std::optional<Answer> take(std::chrono::milliseconds patience = {}) {
        std::unique_lock lock(shared_->mutex);
        shared_->changed.wait_for(lock, patience, [this] { return shared_->answer.has_value(); });
        return std::exchange(shared_->answer, std::nullopt);
    }

  private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::optional<Question> question;
        std::optional<Answer> answer;
        bool stop = false;
        Work work;
        // Held while waking, so the destructor returns only once no wake is under way.
        std::mutex wake_mutex;
        std::function<void()> wake;

        void run() {
            for (;;) {
                Question next;
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [this] { return stop || question.has_value(); });
                    if (stop) return;
                    next = std::move(*std::exchange(question, std::nullopt));
                }
                Answer found = work(next);
                {
                    const std::lock_guard lock(mutex);
                    answer = std::move(found);
                }
                changed.notify_all();
                const std::lock_guard lock(wake_mutex);
                if (wake) wake();
            }
        }
    };
    std::shared_ptr<Shared> shared_;
};

}  // namespace qm
