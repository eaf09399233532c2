#include "engine/StepThread.h"

#include <utility>

namespace tarnwell {

StepThread::~StepThread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool StepThread::StopAsked() const {
    // current_ changes only on the thread itself, between steps.
    return current_ && current_->stop.load(std::memory_order_relaxed);
}

void StepThread::Loop() {
    for (;;) {
        std::shared_ptr<Step> step;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return closing_ || !queue_.empty(); });
            if (queue_.empty()) return;  // closing, nothing left
            step = std::move(queue_.front());
            queue_.pop_front();
            current_ = step;
        }
        try {
            step->work();
        } catch (...) {
            step->error = std::current_exception();
        }
        step->work = nullptr;  // what the step holds goes on this thread, before it is told done
        {
            std::lock_guard<std::mutex> lock(mutex_);
            step->done = true;
            current_.reset();
        }
        changed_.notify_all();
    }
}

void StepThread::Run(std::function<void()> work, const std::function<void()>& wait,
                     bool abandonable) {
    auto step = std::make_shared<Step>();
    step->work = std::move(work);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(step);
        if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
    }
    changed_.notify_all();
    const auto ended = [&] {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kWaitInterval, [&] { return step->done; });
    };
    while (!ended()) {
        try {
            wait();
        } catch (...) {
            step->stop = true;
            if (abandonable) throw;
            // The step works on what the caller holds: the caller waits for it, answering
            // meanwhile; a second stop changes nothing.
            const std::exception_ptr stopped = std::current_exception();
            while (!ended()) {
                try {
                    wait();
                } catch (...) {
                }
            }
            std::rethrow_exception(stopped);
        }
    }
    if (step->error) std::rethrow_exception(step->error);
}

}  // namespace tarnwell
