#pragma once

// What the choices panel asks of the main window.
class ChoicesTableViewDelegate
{
public:
    virtual ~ChoicesTableViewDelegate() = default;
    // Switches the centre of the window: 0 the inbox, 1 the master list, 2 the reports, 3 the
    // Gantt chart of all projects, 4 the calendar of all projects.
    virtual void showView(int viewType) = 0;
    // Moves the keyboard focus to the centre view.
    virtual void enableCenter() = 0;
    // Moves the keyboard focus on to the project list.
    virtual void enableProjectView() = 0;
};
