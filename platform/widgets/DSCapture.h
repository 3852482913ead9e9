#pragma once

#include <QImage>
#include <QList>
#include <QObject>

#include <functional>

// A picture of an area of the screen that the user draws. The program has one shared capture: the
// desktop's (DesktopScreenCapture); tests put a stand-in in its place.
class DSCapture
{
public:
    // The pictures taken: one for a drawn area, none when the user cancelled or nothing could be
    // captured.
    using Done = std::function<void(const QList<QImage>& images)>;

    virtual ~DSCapture() = default;
    // Lets the user draw an area and later hands its picture to `done` on the main thread; nothing
    // runs once `context` is gone.
    virtual void captureSelection(QObject* context, Done done) = 0;

    static DSCapture& sharedCapture();
    // Puts a capture in the shared one's place (nullptr: the desktop's again); the caller keeps it.
    static void setSharedCapture(DSCapture* capture);
};
