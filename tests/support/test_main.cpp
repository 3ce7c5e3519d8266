// GoogleTest main for every test executable. Widget tests get a QApplication on the offscreen
// platform; the rest a QCoreApplication, so event loops and queued calls work everywhere.
#include <gtest/gtest.h>

#ifdef ORB_TEST_WIDGETS
#include <QApplication>
#else
#include <QCoreApplication>
#endif

#include <memory>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
#ifdef ORB_TEST_WIDGETS
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
