#include "engine/StepThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace tarnwell {
namespace {

using namespace std::chrono_literals;

struct Stop {};

TEST(StepThreadTest, AStepRunsAsideWhileTheCallerWaitsAndItsErrorComesBack) {
    StepThread steps;
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id ranOn;
    int waits = 0;
    steps.Run(
        [&] {
            ranOn = std::this_thread::get_id();
            std::this_thread::sleep_for(StepThread::kWaitInterval * 4);
        },
        [&] { ++waits; }, false);
    EXPECT_NE(ranOn, caller);
    EXPECT_GE(waits, 1);  // the caller kept answering while the step went on

    // Steps run one after the other on the same thread; what one throws reaches the caller.
    std::thread::id second;
    EXPECT_THROW(steps.Run(
                     [&] {
                         second = std::this_thread::get_id();
                         throw std::runtime_error("damaged");
                     },
                     [] {}, false),
                 std::runtime_error);
    EXPECT_EQ(second, ranOn);
}

// A step the caller stops: an abandonable one is left at once and sees the request at its
// next check; one that works on what the caller holds is waited for.
TEST(StepThreadTest, AStoppedStepIsAskedToStopAndLeftOrWaitedFor) {
    for (const bool abandonable : {true, false}) {
        SCOPED_TRACE(abandonable ? "abandonable" : "waited for");
        std::atomic<bool> ended{false};
        std::atomic<bool> sawStop{false};
        std::atomic<bool> release{false};  // lets an abandoned step finish its last page
        {
            StepThread steps;
            EXPECT_THROW(steps.Run(
                             [&] {
                                 // A long conversion that checks between its pages.
                                 for (int page = 0; page < 40 && !steps.StopAsked(); ++page) {
                                     std::this_thread::sleep_for(10ms);
                                 }
                                 sawStop = steps.StopAsked();
                                 while (abandonable && !release) std::this_thread::sleep_for(1ms);
                                 ended = true;
                             },
                             [] { throw Stop(); }, abandonable),
                         Stop);
            EXPECT_EQ(ended.load(), !abandonable);
            release = true;
            // Either way the thread ends with the step when the owner goes.
        }
        EXPECT_TRUE(ended);
        EXPECT_TRUE(sawStop);
    }
}

}  // namespace
}  // namespace tarnwell
