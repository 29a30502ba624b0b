// The font configuration read on a helper thread during the start.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/FontWarmUp.h"

namespace {

using namespace std::chrono_literals;

TEST(FontWarmUp, AwaitAndTheEndWaitForTheWorkAndNothingWaitsWhenNoneRuns) {
    core::FontWarmUp::await();  // none runs
    std::atomic<int> done{0};
    {
        core::FontWarmUp first([&] {
            std::this_thread::sleep_for(100ms);
            ++done;
        });
        core::FontWarmUp::await();
        EXPECT_EQ(done, 1);
        core::FontWarmUp::await();  // a second await of the same one
    }
    {
        core::FontWarmUp second([&] {
            std::this_thread::sleep_for(100ms);
            ++done;
        });
    }
    EXPECT_EQ(done, 2);
    core::FontWarmUp::await();
}

}  // namespace
