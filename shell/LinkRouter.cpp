#include "shell/LinkRouter.h"

#include "model/TagManager.h"
#include "model/Utils.h"
#include "platform/DesktopLinks.h"
#include "ui/main/ItemFilter.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/ProjectListView.h"

#include <QApplication>
#include <QDebug>

LinkRouter::LinkRouter(MainWindowController& window, Services services, QObject* parent)
    : QObject(parent), m_window(window), m_services(std::move(services))
{
    if (!m_services.openUrl)
        m_services.openUrl = DesktopLinks::open;
}

void LinkRouter::bringWindowForward()
{
    QApplication::alert(&m_window);
    if (m_services.showApplication)
        m_services.showApplication();
}

void LinkRouter::openURL(const QUrl& url)
{
    if (const std::optional<qint64> projectID = Utils::projectIDFromURL(url)) {
        bringWindowForward();
        m_window.selectProjectWithID(*projectID, true);
        return;
    }
    if (const std::optional<qint64> itemID = Utils::itemIDFromURL(url)) {
        bringWindowForward();
        m_window.selectItemWithServerID(*itemID, !Utils::isNoredirectURL(url));
        return;
    }
    TagManager& tags = TagManager::sharedInstance();
    ObjectContext* context = m_window.managedObjectContext();
    if (const QString tagName = Utils::itemTagFromURL(url); !tagName.isNull()) {
        if (tags.existsItemTagForName(tagName, context))
            if (ItemTag* tag = tags.getItemTagForName(tagName, context))
                m_window.itemFilter().setSelectedTags({tag});
        return;
    }
    if (const QString tagName = Utils::listTagFromURL(url); !tagName.isNull()) {
        if (tags.existsListTagForName(tagName, context))
            if (ListTag* tag = tags.getListTagForName(tagName, context)) {
                m_window.filterAnyTags({tag});
                m_window.projectList().rearrange();
            }
        return;
    }
    switch (Utils::detectQXNavigationURLfromURL(url)) {
    case Utils::WelcomeNavigation:
        m_window.setStatusBarMessage(QString::fromLatin1(kWelcomeMessage));
        return;
    case Utils::SyncNavigation:
        if (m_services.startSync)
            m_services.startSync();
        return;
    case Utils::MasterListNavigation:
        m_window.showMasterList();
        return;
    case Utils::InboxNavigation:
        m_window.showView(MainWindowController::InboxView);
        return;
    case Utils::NotNavigation:
        break;
    }
    if (!DesktopLinks::isOpenable(url)) {
        qInfo().noquote() << QStringLiteral("Ignoring a link of scheme '%1'").arg(url.scheme());
        return;
    }
    m_services.openUrl(url);
}
