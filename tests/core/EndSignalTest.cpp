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
    enum class Ends { BySignalAfterWork, BySignalAtOnce, NotAtAll };
    const struct {
        int signal;
        bool ignoredAtStart;
        bool held;   // unsaved work is waiting
        int raised;  // signals sent before the event loop runs
        Ends ends;
        int then = 0;  // another end signal sent after them; it is the one that ends
    } cases[] = {
        {SIGTERM, false, true, 1, Ends::BySignalAfterWork},
        {SIGHUP, false, true, 1, Ends::BySignalAfterWork},
        {SIGINT, false, true, 1, Ends::BySignalAfterWork},
        // Nothing held: the signal ends the program at once, even outside the event loop.
        {SIGTERM, false, false, 1, Ends::BySignalAtOnce},
        // A second signal does not wait for the event loop.
        {SIGINT, false, true, 2, Ends::BySignalAtOnce},
        // Nor does another one (a hang-up, then a stop from the script).
        {SIGHUP, false, true, 1, Ends::BySignalAtOnce, SIGTERM},
        {SIGHUP, true, true, 1, Ends::NotAtAll},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "signal " << c.signal << " ignored " << c.ignoredAtStart << " held "
                     << c.held << " raised " << c.raised << " then " << c.then);
        QTemporaryDir dir;
        const QString marker = dir.filePath("saved");
        const auto run = [&] {
            if (c.ignoredAtStart) ::signal(c.signal, SIG_IGN);
            core::setBeforeEndAtOnce([marker] {
                QFile f(marker);
                if (f.open(QIODevice::WriteOnly)) f.write("rows");
            });
            core::keepWorkAtEndSignals();
            core::holdEndSignals(c.held);
            for (int i = 0; i < c.raised; ++i) ::raise(c.signal);
            if (c.then) ::raise(c.then);
            // An ignored signal is dropped at once; a held one is seen by the first events.
            const QDeadlineTimer deadline(c.ends == Ends::NotAtAll ? 300 : 10000);
            while (!deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            std::_Exit(kNotEnded);
        };
        if (c.ends == Ends::NotAtAll)
            EXPECT_EXIT(run(), testing::ExitedWithCode(kNotEnded), "");
        else
            EXPECT_EXIT(run(), testing::KilledBySignal(c.then ? c.then : c.signal), "");
        EXPECT_EQ(QFileInfo::exists(marker), c.ends == Ends::BySignalAfterWork);
    }
}

}  // namespace
