/*
 * Provides the small quick-add panel: a text field with buttons that add to the inbox, show other
 * places, sign in or quit. Inbox work goes straight to m_inbox when one is set, while requests
 * about the program leave as signals. The buttons hide the popover through the scheduler after a
 * short delay, whereas Escape closes it at once. Both the popover and the inbox may be absent, so
 * each use checks for them.
 */
#include "shell/InboxQuickAddViewController.h"

#include "platform/EventLogging.h"
#include "platform/Scheduler.h"
#include "platform/widgets/Popover.h"
#include "ui/main/InboxCommands.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>

using std::chrono::milliseconds;

InboxQuickAddViewController::InboxQuickAddViewController(Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), m_scheduler(scheduler), m_titleTextField(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("inboxQuickAddView"));
    setAccessibleName(QStringLiteral("Quick Add"));
    m_titleTextField->setObjectName(QStringLiteral("titleTextField"));
    m_titleTextField->setAccessibleName(QStringLiteral("Title"));
    m_titleTextField->setPlaceholderText(QStringLiteral("Add to inbox"));
    // Tab moves on to the buttons instead of putting a tab character into the title.
    m_titleTextField->setTabChangesFocus(true);
    m_titleTextField->setFixedSize(320, 72);
    // Needed for Escape: while the field has the focus, key presses go to it and not to this
    // widget.
    m_titleTextField->installEventFilter(this);
    // Giving this panel the focus puts the cursor straight into the field.
    setFocusProxy(m_titleTextField);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    m_saveButton = addButton(QStringLiteral("Add"), QStringLiteral("saveButton"), QStringLiteral("Add to Inbox"),
                             &InboxQuickAddViewController::addToInbox);
    buttons->addWidget(m_saveButton);
    buttons->addStretch();
    buttons->addWidget(addButton(QStringLiteral("Screenshot"), QStringLiteral("captureButton"),
                                 QStringLiteral("Capture a Screen Area into the Inbox"),
                                 &InboxQuickAddViewController::captureScreenshot));
    buttons->addWidget(addButton(QStringLiteral("Files…"), QStringLiteral("uploadButton"),
                                 QStringLiteral("Add Files to the Inbox"), &InboxQuickAddViewController::uploadFile));
    auto* places = new QHBoxLayout;
    places->setSpacing(4);
    places->addWidget(addButton(QStringLiteral("Inbox"), QStringLiteral("inboxButton"), QStringLiteral("Show the Inbox"),
                                &InboxQuickAddViewController::gotoInbox));
    places->addWidget(addButton(QStringLiteral("Quexel"), QStringLiteral("quexelButton"), QStringLiteral("Show Quexel"),
                                &InboxQuickAddViewController::gotoQuexel));
    places->addStretch();
    places->addWidget(addButton(QStringLiteral("Sign In"), QStringLiteral("signInButton"), QStringLiteral("Sign In"),
                                &InboxQuickAddViewController::signIn));
    places->addWidget(addButton(QStringLiteral("Quit"), QStringLiteral("quitButton"), QStringLiteral("Quit Quexel"),
                                &InboxQuickAddViewController::terminateApp));

    // Installs itself on the panel; the two rows added below become its children, so nothing here
    // needs deleting by hand.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_titleTextField);
    layout->addLayout(buttons);
    layout->addLayout(places);
}

// Every button is a child of the panel and calls a member without arguments. The accessible name
// doubles as the tooltip, which explains short titles such as "Add".
QPushButton* InboxQuickAddViewController::addButton(const QString& title, const QString& objectName,
                                                    const QString& accessibleName,
                                                    void (InboxQuickAddViewController::*action)())
{
    auto* button = new QPushButton(title, this);
    button->setObjectName(objectName);
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    // Keeps Return in a surrounding dialog from pressing one of these buttons.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, action);
    return button;
}

QString InboxQuickAddViewController::name() const
{
    return m_titleTextField->toPlainText();
}

void InboxQuickAddViewController::addToInbox()
{
    // Text of only spaces or line breaks adds nothing, and the popover stays open for more typing.
    if (name().trimmed().isEmpty())
        return;
    // The main window trims the title; its inner line breaks stay.
    if (m_inbox)
        m_inbox->addInboxItemWithTitle(name());
    // Only schedules the hiding; the steps below run first, while the popover is still up. The
    // field is cleared after its text has been handed over.
    hideAndRefocusLater();
    if (m_inbox)
        m_inbox->showInbox();
    clear();
    logCreateItem();
}

void InboxQuickAddViewController::captureScreenshot()
{
    // Scheduled before the capture is asked for, so the delay counts from the click and not from
    // the end of that call.
    hideAndRefocusLater();
    if (m_inbox)
        m_inbox->addScreenshotToInbox();
    logCreateItem();
}

void InboxQuickAddViewController::uploadFile()
{
    hideAndRefocusLater();
    if (m_inbox)
        m_inbox->addFilesToInbox();
    logCreateItem();
}

void InboxQuickAddViewController::gotoInbox()
{
    hideAndRefocusLater();
    // Emitted before the inbox is shown, so directly connected receivers have finished by then.
    Q_EMIT makeDockRequested();
    if (m_inbox)
        m_inbox->showInbox();
}

void InboxQuickAddViewController::gotoQuexel()
{
    hideAndRefocusLater();
    Q_EMIT makeDockRequested();
}

void InboxQuickAddViewController::signIn()
{
    hideAndRefocusLater();
    Q_EMIT syncWindowRequested();
}

// Does not end the program itself but emits a signal for a receiver to act on. Both callbacks are
// scheduled together, so the order of hiding and quitting rests on the two delay constants; keep
// the hide delay the shorter one if the popover is to go first.
void InboxQuickAddViewController::terminateApp()
{
    m_scheduler.callAfter(milliseconds(kHideDelayMs), this, [this] { hidePopover(); });
    m_scheduler.callAfter(milliseconds(kTerminateDelayMs), this, [this] { Q_EMIT terminateRequested(); });
}

void InboxQuickAddViewController::hideAndRefocusLater()
{
    m_scheduler.callAfter(milliseconds(kHideDelayMs), this, [this] {
        hidePopover();
        // Returns the focus from the clicked button to the field, ready for the next entry.
        m_titleTextField->setFocus();
    });
}

// Does nothing when no popover is set, so the panel also works outside one.
void InboxQuickAddViewController::hidePopover()
{
    if (m_statusPopover)
        m_statusPopover->close();
}

void InboxQuickAddViewController::clear()
{
    m_titleTextField->clear();
    m_titleTextField->setFocus();
}

void InboxQuickAddViewController::logCreateItem()
{
    // Shared by the add, screenshot and file actions, which therefore log the same origin.
    EventLogging::logCreateItemWithParams({{QStringLiteral("Origin"), QStringLiteral("InboxQuickAddViewController")}});
}

bool InboxQuickAddViewController::eventFilter(QObject* watched, QEvent* event)
{
    // Return is left to the field, which makes a line break of it.
    if (watched == m_titleTextField && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Closes without the buttons' delay and without clear(), so the typed text stays in the
        // field. Returning true consumes the key; every other event goes on to the base class.
        hidePopover();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
