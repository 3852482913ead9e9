#include "webapps/CalendarViewController.h"

#include "model/TODOList.h"
#include "platform/ObjectHandleLists.h"
#include "sync/QXRestManager.h"
#include "webapps/EmbeddedPageWindow.h"

#include <QProgressBar>
#include <QShowEvent>
#include <QVBoxLayout>

CalendarViewController::CalendarViewController(const EmbeddedPageServices& services, QWidget* parent)
    : QWidget(parent), m_services(services), m_calendar(new QXCalendarController(services, this))
{
    setObjectName(QStringLiteral("calendarView"));
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::white);
    setPalette(background);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_progressIndicator = new QProgressBar(this);
    m_progressIndicator->setObjectName(QStringLiteral("webViewProgressIndicator"));
    m_progressIndicator->setAccessibleName(QStringLiteral("Loading the calendar"));
    m_progressIndicator->setRange(0, 0);
    m_progressIndicator->setTextVisible(false);
    m_progressIndicator->setMaximumHeight(4);
    m_progressIndicator->hide();
    layout->addWidget(m_progressIndicator);
    m_webViewContainer = new QWidget(this);
    m_webViewContainer->setObjectName(QStringLiteral("webViewContainer"));
    layout->addWidget(m_webViewContainer, 1);

    m_calendar->setDelegate(this);
    m_calendar->releaseAndCreateWebViewOnView(m_webViewContainer);

    // A change of the server's collaboration switch loads the page anew.
    if (QXRestManager* rest = m_services.rest) {
        m_collaborationEnabled = rest->collaborationEnabled();
        connect(rest, &QXRestManager::collaborationEnabledChanged, this, [this](bool enabled) {
            if (enabled == m_collaborationEnabled)
                return;
            m_collaborationEnabled = enabled;
            m_calendar->restart();
        });
    }
}

CalendarViewController::~CalendarViewController()
{
    m_calendar->setDelegate(nullptr);
}

QList<TODOList*> CalendarViewController::representedObject() const
{
    return objectsOf(m_projects);
}

void CalendarViewController::setRepresentedObject(const QList<TODOList*>& projects)
{
    if (projects == representedObject())
        return;
    m_projects = handlesTo(projects);
    m_calendar->setProjects(projects);
    refreshCalendar();
}

void CalendarViewController::refreshCalendar()
{
    if (!isCalendarVisible())
        return;
    m_calendar->setItemsPredicate(m_services.window->userFilterPredicate());
    m_calendar->refresh();
}

void CalendarViewController::forceReload()
{
    m_calendar->restart();
}

bool CalendarViewController::isCalendarVisible() const
{
    return parentWidget() && isVisible();
}

void CalendarViewController::enableProgressIndicator(bool on)
{
    m_progressIndicator->setVisible(on);
}

void CalendarViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_calendar->triggerActionsWhenviewIsHidden(false);
}

void CalendarViewController::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_calendar->triggerActionsWhenviewIsHidden(true);
}
