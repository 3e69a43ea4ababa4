#include <QApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

// Every test binary gets a QApplication (offscreen under CTest) so painters,
// image plugins and widgets behave as in the program.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Settings and documents of tests go to Qt's test folders, never the user's.
    QStandardPaths::setTestModeEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
