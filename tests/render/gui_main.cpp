// Test entry point for the drawing side: fonts, text metrics and picture
// formats need a QGuiApplication (offscreen platform under ctest).
#include <gtest/gtest.h>

#include <QGuiApplication>

int main(int argc, char** argv) {
    QGuiApplication Application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
