#include "core/FontWarmUp.h"

#include <fontconfig/fontconfig.h>

namespace core {

namespace {

FontWarmUp* g_running = nullptr;

}  // namespace

FontWarmUp::FontWarmUp(std::function<void()> work) {
    if (!work) work = [] { FcInit(); };
    thread_ = std::thread(std::move(work));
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
