// The controller's tests need a QApplication (pictures, fonts, the render
// thread's synchronized calls) and must never touch the user's settings.
#include <cstdlib>

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir ConfigDir;
    qputenv("VOSTREL_CONFIG_DIR", ConfigDir.path().toUtf8());
    QApplication Application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
