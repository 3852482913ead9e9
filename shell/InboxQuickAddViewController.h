#pragma once

#include "platform/widgets/Popover.h"

#include <QPointer>
#include <QWidget>

class InboxCommands;
class QPlainTextEdit;
class QPushButton;
class Scheduler;

// The content of the status area's quick-add popover: a title field of several lines and a row of
// buttons that add the title to the inbox, capture a screen area or pick files for the inbox, go to
// the inbox or the main window, sign in, or quit. Every button acts at once and hides the popover
// 0.1 s later; the title field then has the focus again, so the next opening starts in it. Return
// makes a line break in the title, Escape hides the popover. The text stays until an add succeeds.
class InboxQuickAddViewController : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHideDelayMs = 100;
    static constexpr int kTerminateDelayMs = 200;

    InboxQuickAddViewController(Scheduler& scheduler, QWidget* parent = nullptr);

    // Where the inbox commands go (the main window); none: the inbox buttons add and show nothing.
    void setInboxCommands(InboxCommands* inbox) { m_inbox = inbox; }
    // The popover that hosts this view.
    void setStatusPopover(Popover* popover) { m_statusPopover = popover; }
    Popover* statusPopover() const { return m_statusPopover; }

    QString name() const;

    void addToInbox();
    void captureScreenshot();
    void uploadFile();
    void gotoInbox();
    void gotoQuexel();
    void signIn();
    void terminateApp();

    QPlainTextEdit* titleTextField() const { return m_titleTextField; }
    QPushButton* saveButton() const { return m_saveButton; }

Q_SIGNALS:
    // The application leaves the status area and shows its main window.
    void makeDockRequested();
    // The sign-in and full sync.
    void syncWindowRequested();
    void terminateRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* addButton(const QString& title, const QString& objectName, const QString& accessibleName,
                           void (InboxQuickAddViewController::*action)());
    void hideAndRefocusLater();
    void hidePopover();
    void clear();
    static void logCreateItem();

    Scheduler& m_scheduler;
    InboxCommands* m_inbox = nullptr;
    QPointer<Popover> m_statusPopover;
    QPlainTextEdit* m_titleTextField;
    QPushButton* m_saveButton = nullptr;
};
