#include "core/FontWarmUp.h"

#include <fontconfig/fontconfig.h>
#include <locale.h>

#include <QFontDatabase>
#include <QStringList>
#include <condition_variable>
#include <mutex>
#include <system_error>

namespace core {

namespace {

FontWarmUp* g_running = nullptr;

// Whether the application (and with it Qt's font database) exists, or the warm-up is awaited
// before it does.
std::mutex g_stateMutex;
std::condition_variable g_stateChanged;
bool g_applicationReady = false;
bool g_awaited = false;

// The display's opening sets the process's locale while the configuration is read, and the
// configuration's numbers are read in the current locale: this thread reads them in a C
// locale of its own, which no change of the process's locale reaches.
void readFontConfiguration() {
    const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
    const locale_t previous = c ? uselocale(c) : locale_t{};
    FcInit();
    if (c) {
        uselocale(previous);
        freelocale(c);
    }
    // Qt's list of the installed fonts, read from that configuration, is the next cost of the
    // first text; it needs the application, which the main thread is opening meanwhile. The
    // font database may be used from any thread.
    std::unique_lock<std::mutex> lock(g_stateMutex);
    g_stateChanged.wait(lock, [] { return g_applicationReady || g_awaited; });
    const bool ready = g_applicationReady && !g_awaited;
    lock.unlock();
    if (ready) QFontDatabase::families();
}

}  // namespace

FontWarmUp::FontWarmUp(std::function<void()> work) {
    {
        const std::lock_guard<std::mutex> lock(g_stateMutex);
        g_applicationReady = false;
        g_awaited = false;
    }
    if (!work) work = readFontConfiguration;
    try {
        thread_ = std::thread(std::move(work));
    } catch (const std::system_error&) {
        return;  // no thread to spare: Qt reads the configuration when it first needs it
    }
    g_running = this;
}

FontWarmUp::~FontWarmUp() {
    await();
    if (thread_.joinable()) thread_.join();
}

void FontWarmUp::applicationReady() {
    const std::lock_guard<std::mutex> lock(g_stateMutex);
    g_applicationReady = true;
    g_stateChanged.notify_all();
}

void FontWarmUp::await(const std::function<void()>& meanwhile) {
    if (!g_running) return;
    if (meanwhile) meanwhile();
    {
        // Awaited before the application was there, the warm-up ends with the configuration.
        const std::lock_guard<std::mutex> lock(g_stateMutex);
        g_awaited = true;
        g_stateChanged.notify_all();
    }
    if (g_running->thread_.joinable()) g_running->thread_.join();
    g_running = nullptr;
}

}  // namespace core
