#pragma once

#include "model/TODOList.h"
#include "platform/CalendarStore.h"
#include "platform/ObjectHandle.h"

#include <QList>
#include <QWidget>

class AlertPresenter;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class iCalController;

// The calendar sync settings of one project, or of the inbox: a check box that switches two-way
// sync with a calendar on or off and the calendar to sync with. Nothing changes while the settings
// are open; Done writes the choice into calendar sync's couples and closes the window they are
// in. Coupling with a calendar that another project (or the inbox) is coupled with asks first.
// While the calendar store cannot be read the settings say so and Done changes nothing.
class CalendarSyncViewController : public QWidget
{
    Q_OBJECT
public:
    CalendarSyncViewController(iCalController& controller, AlertPresenter& alerts, QWidget* parent = nullptr);

    // The project whose coupling is shown (none: the inbox); shows it anew.
    void setProject(TODOList* project);
    TODOList* project() const { return m_project.get(); }
    bool isInbox() const { return m_inbox; }

    // Shows the calendars and the project's coupling as they are now.
    void config();
    void loadCalendars();
    // The check box was switched by the user.
    void syncToggled();
    // Saves the choice and closes the window.
    void done();
    void saveDefaults();

    const QList<CalendarInfo>& calendars() const { return m_calendars; }
    QCheckBox* calendarSyncCheck() const { return m_calendarSyncCheck; }
    QComboBox* calendarSelectionComboBox() const { return m_calendarSelectionComboBox; }
    QPushButton* doneButton() const { return m_doneButton; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    qint64 projectKey() const;
    void couple(const CalendarInfo& calendar);

    iCalController& m_controller;
    AlertPresenter& m_alerts;
    ObjectHandle<TODOList> m_project;
    bool m_inbox = true;
    QList<CalendarInfo> m_calendars;
    bool m_readable = true; // the calendar store answered the last refresh
    QCheckBox* m_calendarSyncCheck = nullptr;
    QComboBox* m_calendarSelectionComboBox = nullptr;
    QLabel* m_problemLabel = nullptr;
    QPushButton* m_doneButton = nullptr;
};
