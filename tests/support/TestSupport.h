#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <functional>

namespace testsupport {

// A fresh folder for one test, removed when the test ends.
class TempFolder
{
public:
    TempFolder();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// The folder where tests leave pictures and printouts for a person to look at.
QString artifactsDirectory();

// The root of the source tree, for test data kept beside the tests.
QString sourceDirectory();

// Runs the event loop until the condition holds or the time-out passes; returns the condition.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Runs the event loop for the given time (lets queued calls and timers fire).
void spinEventLoop(std::chrono::milliseconds duration = std::chrono::milliseconds(0));

// What a run of one test of this program in a process of its own left: its output, and whether it
// ended normally with its one test passed.
struct ChildTestRun
{
    bool passed = false;
    QString output;
};

// Runs the test `testName` (a DISABLED_ one, run only as the child of another test) in a copy of
// this program in `prefix`/bin: outside the build tree, as an installed program that lacks what the
// build tree holds beside it (the web page module). A hard link where the file system allows.
ChildTestRun runTestOutsideTheBuildTree(const QString& prefix, const QString& testName);

// Runs the test `testName` (a DISABLED_ one, run only as the child of another test) in a process of
// its own whose offscreen desktop has these screens, the first of them the primary one.
ChildTestRun runTestOnScreens(const QList<QRect>& screens, const QString& testName);

} // namespace testsupport
