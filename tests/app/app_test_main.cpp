// The controller's tests need a QApplication (pictures, fonts, the render
// thread's synchronized calls) and must never touch the user's settings
// or recovery copies.
#include <cstdlib>

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir ConfigDir;
    qputenv("VOSTREL_CONFIG_DIR", ConfigDir.path().toUtf8());
    // Nor the user's recovery copies: a window offers those at its start.
    QTemporaryDir StateDir;
    qputenv("XDG_STATE_HOME", StateDir.path().toUtf8());
    QApplication Application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
