#pragma once

#include <QObject>

class QWidget;

// The choices list above the project list: the rows Inbox, Master View, Reports, Gantt and
// Calendar. Choosing row n asks the window to show centre view n.
class ChoicesPanel : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QWidget* widget() = 0;
    // The number of inbox items, shown in the first row.
    virtual void setInboxCount(qint64 count) = 0;
    // Marks row 0-4 as the shown view; any other number clears the selection (the project list
    // drives the centre).
    virtual void selectRow(int row) = 0;

Q_SIGNALS:
    void viewChosen(int viewType);
};
