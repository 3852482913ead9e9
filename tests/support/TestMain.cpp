#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

#include <cstdlib>

// One QApplication for every test program: tests that need an event loop, widgets or timers
// run on it. The platform, time zone and locale are fixed so results never depend on the machine.
int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::getenv("TZ"))
        setenv("TZ", "Europe/Berlin", 1);
    tzset();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setOrganizationName(QStringLiteral("Vornhalt"));
    QCoreApplication::setApplicationName(QStringLiteral("QuexelTests"));
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
