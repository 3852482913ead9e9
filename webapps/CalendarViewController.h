#pragma once

#include "webapps/EmbeddedPageServices.h"
#include "webapps/QXCalendarController.h"

#include <QList>
#include <QWidget>

class TODOList;

// The calendar in the main window's centre, for one project or for all of them: the calendar page
// with a row of commands (the page's projects panel, earlier and later, today, month, week, day,
// reload) and a progress line above it. It gives the page controller its container, the projects to show
// and the current item filter, tells it whether the calendar can be seen, and turns the main
// window's commands (views, new item, print, refresh) into page commands. The main window makes it
// once and shows and hides it with its centre views.
class CalendarViewController : public QWidget, public QXCalendarControllerDelegate
{
    Q_OBJECT
public:
    explicit CalendarViewController(const EmbeddedPageServices& services, QWidget* parent = nullptr);
    ~CalendarViewController() override;

    QXCalendarController& calendar() { return *m_calendar; }

    // The projects the calendar shows: the listed projects for the calendar of all projects, the
    // selected project (or none) for a project's calendar. A different list draws anew.
    void setRepresentedObject(const QList<TODOList*>& projects);
    QList<TODOList*> representedObject() const;

    // Draws with the item filter then current; nothing while the calendar cannot be seen.
    void refreshCalendar();
    void refresh() { refreshCalendar(); }
    void forceReload();

    void openProjectsWindow() { m_calendar->switchToView(QXCalendarController::View::ProjectsMenu); }
    void goToPrevView() { m_calendar->switchToView(QXCalendarController::View::Prev); }
    void goToNextView() { m_calendar->switchToView(QXCalendarController::View::Next); }
    void goToMonthView() { m_calendar->switchToView(QXCalendarController::View::Month); }
    void goToWeekView() { m_calendar->switchToView(QXCalendarController::View::Week); }
    void goToDayView() { m_calendar->switchToView(QXCalendarController::View::Day); }
    void goToTodayView() { m_calendar->switchToView(QXCalendarController::View::Today); }
    void createNewItem() { createNewItemInQuadrant(0); }
    void createNewItemInQuadrant(int quadrant) { m_calendar->createNewItemInQuadrant(quadrant); }
    void print() { m_calendar->print(); }

    // QXCalendarControllerDelegate: in a window and neither it nor a container of it is hidden.
    bool isCalendarVisible() const override;
    void enableProgressIndicator(bool on) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makeCommandRow();

    EmbeddedPageServices m_services;
    QXCalendarController* m_calendar = nullptr;
    QWidget* m_webViewContainer = nullptr;
    QWidget* m_progressIndicator = nullptr;
    QList<ObjectHandle<TODOList>> m_projects;
    bool m_collaborationEnabled = false;
};
