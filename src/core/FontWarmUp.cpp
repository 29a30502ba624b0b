#include "core/FontWarmUp.h"

#include <fontconfig/fontconfig.h>
#include <locale.h>

#include <system_error>

namespace core {

namespace {

FontWarmUp* g_running = nullptr;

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
}

}  // namespace

FontWarmUp::FontWarmUp(std::function<void()> work) {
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

void FontWarmUp::await() {
    if (!g_running) return;
    if (g_running->thread_.joinable()) g_running->thread_.join();
    g_running = nullptr;
}

}  // namespace core
