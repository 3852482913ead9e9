#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

#include <dlfcn.h>

// One QApplication for every test program: tests that need an event loop, widgets or timers
// run on it. The platform, time zone and locale are fixed so results never depend on the machine.
// CTest runs the tests of one program side by side, each in its own process: each process gets a
// home and XDG folders of its own, so settings written by one test never reach another.
int main(int argc, char** argv)
{
    const QString base = QString::fromLocal8Bit(std::getenv("HOME") ? std::getenv("HOME") : "/tmp");
    QDir().mkpath(base);
    QTemporaryDir home(base + QStringLiteral("/run-XXXXXX"));
    if (home.isValid()) {
        const QByteArray path = QFile::encodeName(home.path());
        setenv("HOME", path.constData(), 1);
        setenv("XDG_CONFIG_HOME", (path + "/config").constData(), 1);
        setenv("XDG_DATA_HOME", (path + "/data").constData(), 1);
        setenv("XDG_CACHE_HOME", (path + "/cache").constData(), 1);
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::getenv("TZ"))
        setenv("TZ", "Europe/Berlin", 1);
    tzset();
    // As the program starts: the embedded pages' content reaches the accessibility tree.
    setenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1", 0);
    // A test program that links the web engine needs its shared graphics context from the start;
    // the others reach the engine as the program does, through its module.
    if (dlopen("libQt6WebEngineCore.so.6", RTLD_LAZY | RTLD_NOLOAD))
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setOrganizationName(QStringLiteral("Vornhalt"));
    QCoreApplication::setApplicationName(QStringLiteral("QuexelTests"));
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
