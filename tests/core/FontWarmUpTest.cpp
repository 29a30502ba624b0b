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

}  // namespace
