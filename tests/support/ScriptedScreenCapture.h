#pragma once

#include "platform/widgets/DSCapture.h"

#include <QList>
#include <QPointer>

// Stands in for the desktop's screen capture: a test sees each capture asked for and answers it as
// the user would have, with a picture or with none (cancelled). While it lives it is the shared
// capture of the program.
class ScriptedScreenCapture : public DSCapture
{
public:
    ScriptedScreenCapture() { DSCapture::setSharedCapture(this); }
    ~ScriptedScreenCapture() override { DSCapture::setSharedCapture(nullptr); }

    void captureSelection(QObject* context, Done done) override { m_pending.append({context, std::move(done)}); }

    int pendingCount() const { return int(m_pending.size()); }
    int askedCount() const { return m_asked + pendingCount(); }

    // Answers the oldest capture asked for; false when none is waiting.
    bool answer(const QList<QImage>& images)
    {
        if (m_pending.isEmpty())
            return false;
        const Pending pending = m_pending.takeFirst();
        ++m_asked;
        if (pending.context && pending.done)
            pending.done(images);
        return true;
    }

private:
    struct Pending
    {
        QPointer<QObject> context;
        Done done;
    };
    QList<Pending> m_pending;
    int m_asked = 0;
};
