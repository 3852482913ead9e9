#pragma once

#include "ui/main/ChoicesTableView.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class ChoicesTableViewDelegate;
class QAbstractListModel;

// The short fixed list at the top of the window's left panel that switches the centre between
// the five views that belong to no project: the inbox (with the number of items waiting in it),
// the master list, the reports, the Gantt chart and the calendar of all projects. Choosing row n
// asks the delegate (the main window) to show view n.
class ChoicesTableViewController : public QObject
{
    Q_OBJECT
public:
    static constexpr int kRowCount = 5;

    explicit ChoicesTableViewController(QObject* parent = nullptr);
    ~ChoicesTableViewController() override;

    // The list; the window puts it into the place it keeps for it.
    ChoicesTableView* tableView() const { return m_tableView; }
    void setDelegate(ChoicesTableViewDelegate* delegate) { m_delegate = delegate; }
    ChoicesTableViewDelegate* delegate() const { return m_delegate; }

    // The number of items the inbox list shows; the window keeps it in step.
    quint64 inboxCount() const { return m_inboxCount; }
    void setInboxCount(quint64 count);

    // A row's image name and title; nothing for a row that is not one of the five.
    QStringList objectValue(int row) const;
    // A drag of a link, text, colour or files over a row: opens the row's view and answers what the
    // drop would do there (a move over the inbox, nothing over the others).
    Qt::DropAction validateDrop(int row);

    // The window's own view switches show which row is chosen.
    void selectRow(int row);
    void deselectAll();

private:
    class Rows;
    void selectionChanged();

    std::unique_ptr<Rows> m_rows;
    QPointer<ChoicesTableView> m_tableView;
    ChoicesTableViewDelegate* m_delegate = nullptr;
    quint64 m_inboxCount = 0;
};
