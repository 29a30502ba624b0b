// The font configuration read on a helper thread during the start.

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QStringList>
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

// The default work reads Qt's list of fonts as well once the application is reported; awaited or
// ended before that, it ends with the configuration instead of waiting for an application.
TEST(FontWarmUp, TheDefaultWorkEndsWhetherOrNotTheApplicationIsReported) {
    { core::FontWarmUp fonts; }
    {
        core::FontWarmUp fonts;
        core::FontWarmUp::await();
    }
    {
        core::FontWarmUp fonts;
        core::FontWarmUp::applicationReady();
        core::FontWarmUp::await();
    }
    EXPECT_FALSE(QFontDatabase::families().isEmpty());
}

// Work given to the wait runs on the waiting thread while the warm-up still runs, and only when
// there is one to wait for.
TEST(FontWarmUp, WorkGivenToTheWaitRunsMeanwhileAndOnlyWhenAWarmUpRuns) {
    int meanwhile = 0;
    core::FontWarmUp::await([&] { ++meanwhile; });
    EXPECT_EQ(meanwhile, 0);
    std::atomic<bool> done{false};
    {
        core::FontWarmUp fonts([&] {
            std::this_thread::sleep_for(100ms);
            done = true;
        });
        const std::thread::id waiting = std::this_thread::get_id();
        core::FontWarmUp::await([&] {
            EXPECT_FALSE(done);
            EXPECT_EQ(std::this_thread::get_id(), waiting);
            ++meanwhile;
        });
        EXPECT_TRUE(done);
        core::FontWarmUp::await([&] { ++meanwhile; });  // awaited already: nothing to wait for
    }
    EXPECT_EQ(meanwhile, 1);
}

}  // namespace
