// A signal that ends the program (the session ends, a script stops it) still lets the work
// that must not be lost run first, and ends the process as the signal always did.

#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>

#include "core/DataFolderAccess.h"
#include "core/Main.h"

namespace {

constexpr int kNotEnded = 7;

TEST(EndSignals, RunTheWorkThatMustNotBeLostBeforeTheyEndTheProgram) {
    GTEST_FLAG_SET(death_test_style, "fast");
    const struct {
        int signal;
        bool ignoredAtStart;
    } cases[] = {{SIGTERM, false}, {SIGHUP, false}, {SIGINT, false}, {SIGHUP, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "signal " << c.signal << " ignored " << c.ignoredAtStart);
        QTemporaryDir dir;
        const QString marker = dir.filePath("saved");
        const auto run = [&] {
            if (c.ignoredAtStart) ::signal(c.signal, SIG_IGN);
            core::setBeforeEndAtOnce([marker] {
                QFile f(marker);
                if (f.open(QIODevice::WriteOnly)) f.write("rows");
            });
            core::keepWorkAtEndSignals();
            ::raise(c.signal);
            // An ignored signal is dropped at once; a handled one is seen by the first events.
            const QDeadlineTimer deadline(c.ignoredAtStart ? 300 : 10000);
            while (!deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            std::_Exit(kNotEnded);
        };
        if (c.ignoredAtStart) {
            EXPECT_EXIT(run(), testing::ExitedWithCode(kNotEnded), "");
            EXPECT_FALSE(QFileInfo::exists(marker));
        } else {
            EXPECT_EXIT(run(), testing::KilledBySignal(c.signal), "");
            EXPECT_TRUE(QFileInfo::exists(marker));
        }
    }
}

}  // namespace
