// The status text, the grey overlay, the reconnection banner, the outcomes of full syncs, the
// account button, the badge and the invitations strip.
#include "ui/main/MainWindowController.h"

#include "collaboration/AttentionNeededArrayController.h"
#include "model/TODOList.h"
#include "model/User.h"
#include "platform/CrashReporter.h"
#include "platform/DockTile.h"
#include "platform/ScheduledTimer.h"
#include "platform/Scheduler.h"
#include "platform/widgets/AlertPresenter.h"
#include "platform/widgets/ValueTransformerRegistry.h"
#include "sync/AccountManager.h"
#include "sync/QXRestManager.h"
#include "ui/main/ClickableTextField.h"
#include "ui/main/EncouragementTextField.h"
#include "ui/main/FeedPanel.h"
#include "ui/main/KeysTakenBySync.h"
#include "ui/main/MainSplitView.h"
#include "ui/main/ProjectInspector.h"
#include "ui/main/ProjectListView.h"
#include "ui/main/SharingRequestsPanel.h"
#include "ui/main/PanelSegmentedControl.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QToolButton>
#include <QVariantAnimation>

#include <utility>

using namespace std::chrono_literals;

namespace {

constexpr int kBannerAnimationMs = 1000;
constexpr auto kHelpListOfferInterval = 20s;

bool terminating(const MainWindowController::Services& services)
{
    // The hook is optional; when it is unset the program counts as not terminating.
    return services.terminating && services.terminating();
}

} // namespace

// ---- Status text ------------------------------------------------------------------------------------

void MainWindowController::setStatusBarMessage(const QString& message)
{
    // While the program runs without its window (status area only), messages are not kept.
    if (!isVisible())
        return;
    m_statusBar->setText(message);
    m_clearStatusTimer->start(std::chrono::seconds(kStatusClearSeconds));
}

void MainWindowController::clearStatusBarMessage()
{
    // Also called before the time is up, so the timer must not fire later and wipe a newer
    // message. During termination the text is left alone.
    m_clearStatusTimer->stop();
    if (!terminating(m_services))
        m_statusBar->setText(QString());
}

QString MainWindowController::statusBarMessage() const
{
    return m_statusBar->text();
}

// ---- Grey overlay -----------------------------------------------------------------------------------

void MainWindowController::showGrayOverlayNoSyncing()
{
    // The overlay takes the content view's size anew at each showing. The split view is hidden as
    // well, not just covered, so nothing in it can hold the keyboard until hideGrayOverlay.
    m_grayOverlay->setGeometry(m_contentView->rect());
    m_grayOverlay->raise();
    m_grayOverlay->show();
    m_splitView->hide();
}

void MainWindowController::showGrayOverlayWithCustomMessage(const QString& message, bool withProgressIndicator)
{
    showGrayOverlayNoSyncing();
    m_middleProgressIndicator->setVisible(withProgressIndicator);
    m_middleTextField->setText(message);
    m_middleTextField->show();
}

void MainWindowController::showGrayOverlay()
{
    showGrayOverlayNoSyncing();
    m_middleProgressIndicator->show();
    m_middleSyncingBackgroundImage->show();
    m_middleTextField->newMessage();
    m_middleTextField->show();
}

void MainWindowController::hideGrayOverlay()
{
    m_grayOverlay->hide();
    m_middleProgressIndicator->hide();
    m_middleSyncingBackgroundImage->hide();
    m_middleTextField->hide();
    m_splitView->show();
}

bool MainWindowController::isShowingGrayOverlay() const
{
    // isHidden asks whether the overlay itself was hidden; isVisible would also be false whenever
    // the whole window is not on screen.
    return !m_grayOverlay->isHidden();
}

// ---- Outcomes of a full sync ------------------------------------------------------------------------

void MainWindowController::takeKeysForSync()
{
    // Has to run before the overlay hides the split view, since hiding a widget takes its focus
    // away. Focus outside this window is not recorded. The project is remembered only when the
    // keyboard was in the project view, the one place that depends on which project is shown.
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !isAncestorOf(focused))
        return;
    m_keysTakenBySync->take(*focused, m_totalView->isAncestorOf(focused) ? m_lastSeenProject : ObjectHandle<TODOList>());
}

void MainWindowController::giveBackKeysTakenBySync()
{
    // If the project shown back then has gone, the keyboard goes to the project list instead of a
    // view whose content is no longer there. A widget that is now hidden or disabled does not get
    // the focus back. Call this after hideGrayOverlay: inside a hidden split view no widget is
    // visible, and the focus would be lost.
    const auto [taken, shown] = m_keysTakenBySync->giveBack();
    if (!taken)
        return;
    if (hasGone(shown))
        m_projectList->widget()->setFocus(Qt::OtherFocusReason);
    else if (taken->isVisible() && taken->isEnabled())
        taken->setFocus(Qt::OtherFocusReason);
}

void MainWindowController::syncSucceededWithMessage(const QString& message)
{
    hideGrayOverlay();
    // The callback is taken out of the member first, so it runs at most once and may itself set a
    // new one for another sync. When the program is terminating it is dropped without being
    // called.
    std::function<void(bool)> onDidSync = std::exchange(m_onDidSync, {});
    if (terminating(m_services))
        return;
    updateFilters();
    // The full sync is a merge like a poll: its end arranges the lists anew, so that items it
    // brought back (or moved) into a shown list appear, as after a poll.
    itemUpdaterLooped();
    projectUpdaterLooped();
    giveBackKeysTakenBySync();
    setStatusBarMessage(QStringLiteral("Done syncing your data!"));
    if (m_services.askFirstDownloadHelpList) {
        // The offer timer ends itself once the offer was made.
        if (!m_helpListTimer)
            m_helpListTimer = std::make_unique<ScheduledTimer>(*m_services.scheduler, this, [this] {
                // The timer is made once and started again by each later successful sync; a true
                // answer means the offer was made.
                if (m_services.askFirstDownloadHelpList())
                    m_helpListTimer->stop();
            });
        m_helpListTimer->startRepeating(kHelpListOfferInterval);
    }
    if (m_services.runBasicTutorialIfFirstTime)
        m_services.runBasicTutorialIfFirstTime();
    // The callback comes before the alert here, so it does not wait for the user to close it;
    // syncFailedWithError calls it after the alert.
    if (onDidSync)
        onDidSync(true);
    if (!message.isEmpty()) {
        Alert alert;
        alert.message = QStringLiteral("Syncing Succeeded");
        alert.informativeText = message;
        alert.buttons = {QStringLiteral("Ok")};
        m_services.alerts->runModal(alert);
    }
}

// The clean-up that a failed and a cancelled sync share. It hands the callback back uncalled,
// because each caller first has its own messages to show, and drops it when terminating. The
// breadcrumb is written for a cancellation too.
std::function<void(bool)> MainWindowController::endUnfinishedSync(const QString& reason)
{
    CrashReporter::leaveBreadcrumb(QStringLiteral("ERROR syncing: %1").arg(reason));
    m_services.account->setUserWithEmail(QString());
    hideGrayOverlay();
    giveBackKeysTakenBySync();
    return std::exchange(m_onDidSync, {});
}

void MainWindowController::syncFailedWithError(const QString& error)
{
    std::function<void(bool)> onDidSync = endUnfinishedSync(error);
    if (terminating(m_services))
        return;
    const QString support = m_services.supportEmail;
    setStatusBarMessage(QStringLiteral("Sync failed. Try clicking the Sign Out option, and then sign in again. Email %1 "
                                       "if you need help.")
                            .arg(support));
    Alert alert;
    alert.message = QStringLiteral("Syncing failed");
    // Both values go in with one call to arg, so a "%1" or "%2" inside the error text stays as it
    // is and is not taken for a placeholder.
    alert.informativeText =
        QStringLiteral("Try clicking Sign Out, and then sign in again. Email %1 if you need help: %2").arg(support, error);
    alert.buttons = {QStringLiteral("Ok")};
    // From the second failure of a run on, the user may start afresh.
    if (m_syncFailureCount++ > 0)
        alert.buttons.append(QStringLiteral("Clear data"));
    // The count is tested before it grows: 0 at the first failure gives the alert one button, 1 at
    // the second adds "Clear data". The second button can therefore be the answer only from the
    // second failure on.
    if (m_services.alerts->runModal(alert) == AlertPresenter::kSecondButton && m_services.resetDataModelAndForceRestart)
        m_services.resetDataModelAndForceRestart();
    if (onDidSync)
        onDidSync(false);
}

void MainWindowController::syncCancelledWithMessage(const QString& message)
{
    std::function<void(bool)> onDidSync = endUnfinishedSync(message);
    if (terminating(m_services))
        return;
    // The user sees the REST manager's own status and no alert; the message passed in goes only
    // into the breadcrumb.
    setStatusBarMessage(m_services.rest->statusMessage());
    if (onDidSync)
        onDidSync(false);
}

// ---- Reconnection banner ----------------------------------------------------------------------------

void MainWindowController::qxRestManagerWillTryReconnecting(QXRestManager& manager, unsigned seconds)
{
    Q_UNUSED(manager);
    // With a wait ahead, the banner comes down; with 0 seconds left its text changes and it slides
    // out, until qxRestManagerDidStartReconnection brings it back.
    if (seconds > 0) {
        m_bannerTextField->setText(QStringLiteral("Lost Connection. The app will try to reconnect."));
        showReconnectionBanner();
    } else {
        m_bannerTextField->setText(QStringLiteral("Reconnecting..."));
        hideReconnectionBanner();
    }
}

void MainWindowController::qxRestManagerDidStartReconnection(QXRestManager& manager, unsigned attempts)
{
    Q_UNUSED(manager);
    m_bannerTextField->setText(attempts > 0 ? QStringLiteral("Reconnecting...") : QStringLiteral("Connecting..."));
    showReconnectionBanner();
}

void MainWindowController::qxRestManagerDidSuccessReconnection(QXRestManager& manager)
{
    Q_UNUSED(manager);
    hideReconnectionBanner();
}

void MainWindowController::qxRestManagerDidFailReconnection(QXRestManager& manager, unsigned attempts,
                                                            const std::optional<SyncError>& error)
{
    Q_UNUSED(manager);
    Q_UNUSED(error);
    m_bannerTextField->setText(attempts > 0 ? QStringLiteral("The app cannot reconnect.")
                                            : QStringLiteral("The app cannot connect."));
    showReconnectionBanner();
}

void MainWindowController::showReconnectionBanner()
{
    // A banner on its way out comes back down rather than vanishing while the connection is lost.
    const bool leaving = m_bannerAnimation && m_bannerAnimation->endValue().toDouble() == 0;
    if (m_bannerInTree && !leaving)
        return;
    m_bannerInTree = true;
    m_bannerContainerView->show();
    m_bannerContainerView->raise();
    // The slide starts from the present offset, so a banner caught on its way out turns round
    // without a jump: with a height of 40 and an offset of 15 it goes from 15 to 40.
    animateBanner(m_bannerOffset, m_bannerContainerView->height(), false);
}

void MainWindowController::hideReconnectionBanner()
{
    if (!m_bannerInTree)
        return;
    animateBanner(m_bannerOffset, 0, true);
}

void MainWindowController::animateBanner(double from, double to, bool removeWhenDone)
{
    // Stopping an animation before its end does not emit finished. The old slide's removal
    // therefore never runs, and a banner called back is not hidden by it.
    if (m_bannerAnimation)
        m_bannerAnimation->stop();
    auto* animation = new QVariantAnimation(this);
    animation->setObjectName(QStringLiteral("bannerAnimation"));
    animation->setDuration(kBannerAnimationMs);
    animation->setStartValue(from);
    animation->setEndValue(to);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_bannerOffset = value.toDouble();
        layoutMainView();
    });
    connect(animation, &QVariantAnimation::finished, this, [this, to, removeWhenDone] {
        // The exact end value is set once more, then a leaving banner is hidden. Until this point
        // m_bannerInTree stays true, so that showReconnectionBanner can recognise a banner that is
        // still sliding out.
        m_bannerOffset = to;
        if (removeWhenDone) {
            m_bannerInTree = false;
            m_bannerContainerView->hide();
        }
        layoutMainView();
    });
    m_bannerAnimation = animation;
    // The animation deletes itself when it stops, so m_bannerAnimation has to become null with it:
    // showReconnectionBanner and the next animateBanner both test it.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void MainWindowController::layoutMainView()
{
    const int width = m_mainView->width();
    const int height = m_mainView->height();
    // Adding 0.5 before the cut rounds to the nearest pixel for offsets of zero or more: 25.4
    // gives 25, 25.6 gives 26.
    const int offset = int(m_bannerOffset + 0.5);
    const int shift = int(m_openProjectsOffset + 0.5); // how far the open-projects button has come in
    // Banner and button slide in from outside the top and left edges, and the main container gives
    // up just the room they take. In a view of 1000 by 600, a banner 40 high at offset 25 lies at
    // y -15, and a button 20 wide at shift 12 lies at x -8; the container then starts at 12, 25
    // and measures 988 by 575.
    m_bannerContainerView->setGeometry(0, offset - m_bannerContainerView->height(), width,
                                       m_bannerContainerView->height());
    m_openProjectsButton->setGeometry(shift - m_openProjectsButton->width(), 0, m_openProjectsButton->width(), height);
    m_mainContainerView->setGeometry(shift, offset, width - shift, height - offset);
}

// ---- Account button, badge, invitations -------------------------------------------------------------

void MainWindowController::redisplayLoginStatusButton()
{
    const std::optional<User> user = m_services.account->signedInUser();
    const QString email = user ? user->email : QString();
    ValueTransformerRegistry& transformers = ValueTransformerRegistry::shared();
    const QString name = QStringLiteral("EmailToAvatarOrLoginTransformer");
    QIcon icon;
    // The transformer is also asked when nobody is signed in, with an empty email. It may answer
    // with an icon, a pixmap or an image; if it is not registered or answers with something else,
    // the button's icon is cleared.
    if (transformers.contains(name)) {
        const QVariant image = transformers.transformedValue(name, email);
        if (image.canConvert<QIcon>())
            icon = image.value<QIcon>();
        else if (image.canConvert<QPixmap>())
            icon = QIcon(image.value<QPixmap>());
        else if (image.canConvert<QImage>())
            icon = QIcon(QPixmap::fromImage(image.value<QImage>()));
    }
    m_loginStatusButton->setIcon(icon);
}

void MainWindowController::updateIconBadge()
{
    // A missing list counts as 0, and 0 gives an empty label instead of the digit.
    const qsizetype count = m_services.attentionNeeded ? m_services.attentionNeeded->count() : 0;
    if (m_services.dockTile)
        m_services.dockTile->setBadgeLabel(count >= 1 ? QString::number(count) : QString());
}

void MainWindowController::updateSharedAlert()
{
    m_sharedAlertView->setVisible(m_sharingRequests->pendingCount() > 0);
    m_panelSwitcher->setTeamCount(m_sharingRequests->pendingCount());
}

bool MainWindowController::isShowingSharedAlert() const
{
    // As with the overlay, this tells whether the strip itself was hidden, whatever the state of
    // the window around it.
    return !m_sharedAlertView->isHidden();
}
