/*
 * Hosts the calendar page under a row of command buttons and a progress line, and passes the
 * window's state on to the page controller. Buttons are built from one table and call this class's
 * own methods, which forward to the controller. New projects are handed over at once, while
 * drawing waits until the calendar can be seen. The controller calls back through the delegate
 * interface for visibility and progress, so the delegate is set only once the widgets exist and is
 * cleared before they go.
 */
#include "webapps/CalendarViewController.h"

#include "model/TODOList.h"
#include "platform/ObjectHandleLists.h"
#include "sync/QXRestManager.h"
#include "webapps/EmbeddedPageWindow.h"
#include "webapps/PageFrame.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One button of the command row. `run` serves as the click handler and also tells
// `makeCommandRow()` where to put gaps, so moving a table entry moves its gap with it.
struct CalendarCommand
{
    const char* objectName;
    // Read as UTF-8, since the arrow titles lie outside Latin-1; the object name is read as
    // Latin-1 and has to stay within it.
    const char* title;
    const char* description;
    void (CalendarViewController::*run)();
};

// Left to right as the row shows them.
constexpr CalendarCommand kCommands[] = {
    {"calendarProjectsButton", "Projects", "Show or hide the calendar's projects", &CalendarViewController::openProjectsWindow},
    {"calendarPrevButton", "\u2039", "Previous", &CalendarViewController::goToPrevView},
    {"calendarTodayButton", "Today", "Today", &CalendarViewController::goToTodayView},
    {"calendarNextButton", "\u203A", "Next", &CalendarViewController::goToNextView},
    {"calendarMonthButton", "Month", "Month", &CalendarViewController::goToMonthView},
    {"calendarWeekButton", "Week", "Week", &CalendarViewController::goToWeekView},
    {"calendarDayButton", "Day", "Day", &CalendarViewController::goToDayView},
    {"calendarReloadButton", "Reload", "Reload the calendar", &CalendarViewController::forceReload},
};

} // namespace

CalendarViewController::CalendarViewController(const EmbeddedPageServices& services, QWidget* parent)
    : QWidget(parent), m_services(services), m_calendar(new QXCalendarController(services, this))
{
    setObjectName(QStringLiteral("calendarView"));
    PageFrame::paintWhite(*this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeCommandRow());
    m_progressIndicator = PageFrame::addProgressLine(*this, *layout, QStringLiteral("Loading the calendar"));
    m_webViewContainer = PageFrame::addWebViewContainer(*this, *layout, 1);

    // `enableProgressIndicator()` uses the progress line without a null check, so the line has to
    // exist before the controller can call back.
    m_calendar->setDelegate(this);
    m_calendar->releaseAndCreateWebViewOnView(m_webViewContainer);

    // A change of the server's collaboration switch loads the page anew.
    if (QXRestManager* rest = m_services.rest) {
        // The state at construction is the baseline: a signal that repeats the known value does
        // not restart the page.
        m_collaborationEnabled = rest->collaborationEnabled();
        connect(rest, &QXRestManager::collaborationEnabledChanged, this, [this](bool enabled) {
            if (enabled == m_collaborationEnabled)
                return;
            m_collaborationEnabled = enabled;
            m_calendar->restart();
        });
    }
}

// The resulting row is Projects, a gap, the two arrows around Today, a gap, Month, Week and Day,
// then a stretch that pushes Reload to the far end.
QWidget* CalendarViewController::makeCommandRow()
{
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("calendarCommands"));
    auto* commands = new QHBoxLayout(row);
    commands->setContentsMargins(6, 4, 6, 4);
    commands->setSpacing(4);
    for (const CalendarCommand& command : kCommands) {
        auto* button = new QToolButton(row);
        button->setObjectName(QLatin1String(command.objectName));
        button->setText(QString::fromUtf8(command.title));
        button->setToolTip(QString::fromUtf8(command.description));
        button->setAccessibleName(QString::fromUtf8(command.description));
        // Tool buttons take focus by Tab alone unless told otherwise; this lets a click focus them
        // too.
        button->setFocusPolicy(Qt::StrongFocus);
        connect(button, &QToolButton::clicked, this, command.run);
        commands->addWidget(button);
        // The projects panel and the reload stand apart from the moves through time.
        if (command.run == &CalendarViewController::openProjectsWindow
            || command.run == &CalendarViewController::goToNextView)
            commands->addSpacing(12);
        if (command.run == &CalendarViewController::goToDayView)
            commands->addStretch(1);
    }
    return row;
}

// The controller is a child and is deleted by the `QWidget` base, after this class's own part has
// been destroyed. A callback at that point would reach a delegate that no longer exists.
CalendarViewController::~CalendarViewController()
{
    m_calendar->setDelegate(nullptr);
}

QList<TODOList*> CalendarViewController::representedObject() const
{
    return objectsOf(m_projects);
}

// The comparison goes element by element, so the same projects in another order count as a new
// list. The controller gets the list even while hidden; only the drawing depends on visibility.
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
    // The filter is fetched for each refresh and set first, so that the refresh draws with the
    // current one.
    m_calendar->setItemsPredicate(m_services.window->userFilterPredicate());
    m_calendar->refresh();
}

// Restarts the page even while it is hidden, unlike `refreshCalendar()`.
void CalendarViewController::forceReload()
{
    m_calendar->restart();
}

// `isVisible()` is already false when an ancestor is hidden. The parent check also rules out the
// time when the widget stands on its own.
bool CalendarViewController::isCalendarVisible() const
{
    return parentWidget() && isVisible();
}

void CalendarViewController::enableProgressIndicator(bool on)
{
    m_progressIndicator->setVisible(on);
}

// Qt also sends this event when a hidden ancestor is shown, so switching an enclosing view reaches
// the page too. The argument says whether the view is hidden, hence false here.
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
