#include "mainwindow/RunState.h"

#include <unistd.h>

#include "core/ExitStatus.h"
#include "core/Globals.h"

namespace mainwindow {

namespace {
std::function<bool()>& adminAnswer() {
    static std::function<bool()> answer;
    return answer;
}
}  // namespace

QString FirstStartOption() { return core::FirstStartOption(); }

bool IsUnattendedRun() { return core::IsUnattendedStart(); }

int EndStatusWithoutOutput() { return IsUnattendedRun() ? core::kExitWithoutOutput : 0; }

bool IsUserAnAdmin() {
    if (adminAnswer()) return adminAnswer()();
    return ::geteuid() == 0;
}

void setUserAnAdminAnswer(std::function<bool()> answer) { adminAnswer() = std::move(answer); }

}  // namespace mainwindow
