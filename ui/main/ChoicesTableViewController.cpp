/*
 * Keeps the fixed rows, the list that shows them and the delegate in step. The model stores
 * nothing itself: it asks objectValue for each title, so a new inbox count needs only the stored
 * number and a change signal for row 0. A selection made by the user and one made through
 * selectRow take the same path, through selectionChanged to the delegate's showView. The delegate
 * is a plain pointer that is not owned here, and while it is null selections and drags open
 * nothing.
 */
#include "ui/main/ChoicesTableViewController.h"

#include "ui/main/ChoicesTableView.h"
#include "ui/main/ChoicesTableViewDelegate.h"
#include "ui/main/NamedImages.h"

#include <QAbstractListModel>
#include <QIcon>

namespace {

struct Choice
{
    const char* imageName;
    const char* title;
};

// The order matters: an entry's index is both its row and the view number given to showView. Row 0
// is also treated apart as the inbox in objectValue and validateDrop.
const Choice kChoices[ChoicesTableViewController::kRowCount] = {
    {"UI_icon_mac_choice_inbox", "Inbox"},
    {"UI_icon_mac_choice_master", "Master View"},
    {"UI_icon_mac_report", "Reports"},
    {"UI_Icon_mac_gantt", "Gantt"},
    {"UI_icon_mac_calendar", "Calendar"},
};

} // namespace

// The five rows as the list shows them.
class ChoicesTableViewController::Rows : public QAbstractListModel
{
public:
    explicit Rows(const ChoicesTableViewController& controller) : m_controller(controller) {}

    // The list is flat, so a valid parent, which is itself a row, has no children.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : kRowCount; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const QStringList value = m_controller.objectValue(index.row());
        // Empty means a row outside 0-4, so kChoices is indexed below only within its bounds.
        if (value.isEmpty())
            return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return value.at(1);
        case Qt::DecorationRole: {
            return NamedImages::icon(QString::fromLatin1(kChoices[index.row()].imageName));
        }
        default:
            return {};
        }
    }

    void rowChanged(int row) { Q_EMIT dataChanged(index(row), index(row)); }

private:
    const ChoicesTableViewController& m_controller;
};

ChoicesTableViewController::ChoicesTableViewController(QObject* parent)
    : QObject(parent), m_rows(std::make_unique<Rows>(*this))
{
    m_tableView = new ChoicesTableView(*this);
    m_tableView->setModel(m_rows.get());
    // Must come after setModel, which gives the view a new selection model.
    connect(m_tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ChoicesTableViewController::selectionChanged);
}

// The list may already have gone with the window that held it.
ChoicesTableViewController::~ChoicesTableViewController()
{
    // The QPointer is null in that case, and deleting null does nothing. A list still alive goes
    // here, before its model m_rows is destroyed with the members.
    delete m_tableView;
}

void ChoicesTableViewController::setInboxCount(quint64 count)
{
    if (count == m_inboxCount)
        return;
    m_inboxCount = count;
    m_rows->rowChanged(0);
}

QStringList ChoicesTableViewController::objectValue(int row) const
{
    if (row < 0 || row >= kRowCount)
        return {};
    QString title = QString::fromLatin1(kChoices[row].title);
    // A count of 3 gives "Inbox (3)", a count of 0 the plain title.
    if (row == 0 && m_inboxCount != 0)
        title = QStringLiteral("Inbox (%1)").arg(m_inboxCount);
    return {QString::fromLatin1(kChoices[row].imageName), title};
}

Qt::DropAction ChoicesTableViewController::validateDrop(int row)
{
    if (row < 0 || row >= kRowCount)
        return Qt::IgnoreAction;
    // Runs at each move of the drag, so showView can be called many times for the same row.
    if (m_delegate)
        m_delegate->showView(row);
    return row == 0 ? Qt::MoveAction : Qt::IgnoreAction;
}

void ChoicesTableViewController::selectRow(int row)
{
    // Selecting the row that is already selected emits no change, so a showView that calls back
    // here with its own number does not loop.
    m_tableView->setCurrentIndex(m_rows->index(row));
}

void ChoicesTableViewController::deselectAll()
{
    // The empty selection that follows is ignored by selectionChanged, so the centre keeps its
    // view.
    m_tableView->clearSelection();
}

void ChoicesTableViewController::selectionChanged()
{
    const QModelIndexList selected = m_tableView->selectionModel()->selectedIndexes();
    if (selected.isEmpty() || !m_delegate)
        return;
    m_delegate->showView(selected.first().row());
}
