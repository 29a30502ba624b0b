#include <gtest/gtest.h>

#include <QApplication>

#include "core/AdvFunctions.h"

// The dialogs need an application; the error log's pause only slows the tests.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    core::DebugLogPause = std::chrono::milliseconds(0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
