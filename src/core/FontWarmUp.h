#pragma once

#include <functional>
#include <thread>

namespace core {

// Reads the system's font configuration on a helper thread while the program opens its
// display and builds its window. Parsing the configuration's files is the largest single cost
// of a start, it needs nothing of the program, and Qt finds it done when it first measures a
// text. Once the application exists, Qt's list of the installed fonts is read there too. One
// warm-up runs at a time; it is started, awaited and ended on the main thread.
class FontWarmUp {
  public:
    // Starts `work` (by default the font configuration's reading) on a helper thread.
    explicit FontWarmUp(std::function<void()> work = {});
    // Waits for the work.
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

    // Tells the default work that the application exists: it then also reads Qt's font
    // database.
    static void applicationReady();
    // Waits until the running warm-up's work is done; returns at once when none runs. Called
    // before the first text is measured: Qt reading the configuration at the same time would
    // not wait for it but read it all a second time. `meanwhile` runs first, and only when
    // there is a warm-up to wait for: work that the start would otherwise do after the wait.
    static void await(const std::function<void()>& meanwhile = {});

  private:
    std::thread thread_;
};

}  // namespace core
