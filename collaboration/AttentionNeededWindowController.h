#pragma once

#include "collaboration/AttentionNeededViewController.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

// The one attention-needed window: a small window around the attention-needed list that the main
// window opens (its command, and the click on a grouped notification). It is made once and kept;
// closing only hides it.
class AttentionNeededWindowController : public QObject
{
    Q_OBJECT
public:
    // The program uses sharedInstance(), on the shared notification manager; tests make their own.
    AttentionNeededWindowController(QXNotificationManager& manager, const Timing& timing, QObject* parent = nullptr);
    ~AttentionNeededWindowController() override;
    static AttentionNeededWindowController& sharedInstance();

    QWidget* window() const { return m_window; }
    AttentionNeededViewController& ctrl() { return m_ctrl; }

    // Nothing when the list shows no entries; otherwise selects its first entry and shows the
    // window in front.
    void show();
    void close();

private:
    QPointer<QWidget> m_window;
    AttentionNeededViewController m_ctrl;
};
