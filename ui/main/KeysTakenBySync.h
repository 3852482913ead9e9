#pragma once

#include "platform/ObjectHandle.h"

#include <QObject>
#include <QPointer>

class QWidget;
class TODOList;

// The keys a full sync takes from the window, so that a field's last keystrokes are in the store
// before the sync reads it, kept until the sync ends and gives them back. The window stays open to
// the person until the sync's sheet comes (its sign-in page may take seconds, and may never come):
// a person who clicks or types in the window meanwhile has put the keys where they want them, and
// the sync's end, however late, leaves them there rather than pull them out of a title being typed.
class KeysTakenBySync : public QObject
{
public:
    struct Taken
    {
        QPointer<QWidget> widget;
        ObjectHandle<TODOList> project; // shown in the view that had the keys, if any
    };

    explicit KeysTakenBySync(QWidget& window);

    // `focused`, a widget of the window, loses the keys until they are given back.
    void take(QWidget& focused, ObjectHandle<TODOList> project);
    // What was taken, or nothing when the person has since given the keys to a widget of the
    // window; forgotten either way.
    Taken giveBack();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stopWatching();

    QWidget& m_window;
    Taken m_taken;
    bool m_watching = false;
    bool m_personWentOn = false;
};
