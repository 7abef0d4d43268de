// One QApplication for every desktop test, offscreen unless told otherwise,
// with the program's classes registered as the program registers them.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "../support/TestSupport.h"
#include "main/ClassInit.h"
#include "ui/Geometry.h"

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Nothing a test does reaches the real home folder.
    lw::test::TempDir home;
    QApplication app(argc, argv);
    lw::RegisterAllClasses();
    // As the program does: windows fit their screen when shown.
    lw::KeepWindowsOnScreen();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
