/*
 * Drives a small dialog whose visibility triggers its work. An event filter on the dialog turns a
 * show into a request for the link and a hide into dropping it. The reply fills m_shareURLString,
 * which the copy and open buttons read when they are clicked. The busy bar runs from the request
 * to whichever of the two callbacks arrives. The project has to be set before the dialog is shown,
 * because the request is made during the show event and reads it then.
 */
#include "collaboration/ReadOnlyProjectWindowController.h"

#include "model/TODOList.h"
#include "sync/QXRestManager.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

ReadOnlyProjectWindowController::ReadOnlyProjectWindowController(QXRestManager& rest, QWidget* parentWindow)
    : m_rest(rest),
      m_openUrl([](const QUrl& url) { return QDesktopServices::openUrl(url); }),
      m_window(new QDialog(parentWindow))
{
    m_window->setObjectName(QStringLiteral("readOnlyProjectSheet"));
    m_window->setWindowTitle(tr("Read-Only Link"));
    m_window->setAccessibleName(tr("Read-only link of the project"));
    m_window->setWindowModality(Qt::WindowModal);
    // This filter is how the controller learns of showing and hiding, so the dialog needs no
    // subclass.
    m_window->installEventFilter(this);

    m_information = new QLabel(m_window);
    m_information->setObjectName(QStringLiteral("readOnlyProjectInformation"));
    m_information->setWordWrap(true);
    m_information->setMinimumWidth(360);
    m_progress = new QProgressBar(m_window);
    m_progress->setObjectName(QStringLiteral("readOnlyProjectProgress"));
    m_progress->setAccessibleName(tr("Getting the link"));
    // An equal minimum and maximum make Qt draw a busy bar without a percentage, as the request
    // reports no progress.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(6);
    // A child hidden explicitly stays hidden when its parent is shown, so the bar appears only
    // through startProgress().
    m_progress->hide();

    auto* copy = new QPushButton(tr("Copy Link"), m_window);
    copy->setObjectName(QStringLiteral("readOnlyProjectCopyButton"));
    copy->setAccessibleName(tr("Copy the link to the clipboard"));
    connect(copy, &QPushButton::clicked, this, &ReadOnlyProjectWindowController::copyToClipboard);
    auto* openLink = new QPushButton(tr("Open in Browser"), m_window);
    openLink->setObjectName(QStringLiteral("readOnlyProjectOpenButton"));
    openLink->setAccessibleName(tr("Open the link in the web browser"));
    connect(openLink, &QPushButton::clicked, this, &ReadOnlyProjectWindowController::open);
    auto* done = new QPushButton(tr("Done"), m_window);
    done->setObjectName(QStringLiteral("readOnlyProjectDoneButton"));
    done->setAccessibleName(tr("Close the sheet"));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &ReadOnlyProjectWindowController::dismiss);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(copy);
    buttons->addWidget(openLink);
    buttons->addStretch();
    buttons->addWidget(done);
    auto* layout = new QVBoxLayout(m_window);
    layout->addWidget(m_information);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);
}

ReadOnlyProjectWindowController::~ReadOnlyProjectWindowController()
{
    // The sheet's own teardown sends it events while it is no longer a dialog; the filter must not
    // look at them (nor call into this half-destroyed controller).
    if (m_window)
        m_window->removeEventFilter(this);
    // The QPointer is null if the parent window has already deleted the dialog, and deleting null
    // does nothing.
    delete m_window;
}

bool ReadOnlyProjectWindowController::eventFilter(QObject* watched, QEvent* event)
{
    // Every showing fetches a fresh link; hiding forgets it. A sheet torn down with its parent window
    // still sends events once it is no longer a dialog: those are not looked at.
    const auto* sheet = qobject_cast<QDialog*>(watched);
    // Spontaneous events come from the window system, for instance on minimizing and restoring.
    // Skipping them means that a restored sheet fetches no second link and a minimized one keeps
    // its link.
    if (sheet && sheet == m_window && !event->spontaneous()) {
        if (event->type() == QEvent::Show)
            getURLStringToShareProject();
        else if (event->type() == QEvent::Hide)
            setShareURLString(QString());
    }
    return QObject::eventFilter(watched, event);
}

void ReadOnlyProjectWindowController::getURLStringToShareProject()
{
    if (!m_project || m_project->id_() < 1) {
        setShareURLString(QString());
        showInformation(tr("The project is unsynced"));
        return;
    }
    showInformation(tr("Getting the link to share project..."));
    startProgress();
    // The reply can arrive after this controller is destroyed, so the callbacks hold a guarded
    // pointer instead of a plain one and return when it is null.
    const QPointer<ReadOnlyProjectWindowController> self(this);
    m_rest.getURLToShareProjectWithID(
        m_project->id_(),
        [self](const QString& link) {
            if (!self)
                return;
            // Stored before the copy below, because copyToClipboard() reads m_shareURLString and
            // returns early while it is empty.
            self->setShareURLString(link);
            self->showInformation(tr("Link to sharing has been copied to the clipboard"));
            self->copyToClipboard();
            self->stopProgress();
        },
        [self](const std::optional<SyncError>&) {
            if (!self)
                return;
            self->showInformation(tr("Error getting link to sharing project"));
            self->stopProgress();
        });
}

void ReadOnlyProjectWindowController::copyToClipboard()
{
    if (m_shareURLString.isEmpty())
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(m_shareURLString);
}

void ReadOnlyProjectWindowController::open()
{
    if (!m_shareURLString.isEmpty())
        m_openUrl(QUrl(m_shareURLString));
}

void ReadOnlyProjectWindowController::dismiss()
{
    // Ending the dialog hides it, and the hide event then makes eventFilter() forget the link.
    m_window->done(0);
}

void ReadOnlyProjectWindowController::showInformation(const QString& text)
{
    m_information->setText(text);
}

void ReadOnlyProjectWindowController::startProgress()
{
    m_progress->show();
}

void ReadOnlyProjectWindowController::stopProgress()
{
    m_progress->hide();
}
