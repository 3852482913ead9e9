/*
 * Builds the checklist and its three buttons, and passes each button's click to a virtual method
 * that the concrete sheet supplies. A subclass fills the list through showCandidates and reads the
 * marks back from the checklist model. Clicks and activations of a row both end in rowClicked,
 * which flips the mark in the model. Every ending that emits QDialog::finished runs sheetEnded,
 * which has the subclass drop its candidates and brings the parent's window forward.
 */
#include "ui/lists/RestoreSheet.h"

#include "ui/lists/RestoreChecklistModel.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Return on a row of the list marks or unmarks that row (the list's activation). The list then
// passes the key on, and the sheet would take it as its Restore button's too, restoring at the first
// row a keyboard user marks: it stops here.
class ReturnStaysOnTheRow : public QObject
{
public:
    ReturnStaysOnTheRow(const QAbstractItemView& list, QObject* parent) : QObject(parent), m_list(list) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        Q_UNUSED(watched);
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        // True stops the key before the sheet's own key handling sees it. While another widget has
        // the focus, or the list has no current row, the key goes through and Return can still
        // press the default button.
        return (key == Qt::Key_Return || key == Qt::Key_Enter) && m_list.hasFocus() && m_list.currentIndex().isValid();
    }

private:
    const QAbstractItemView& m_list;
};

} // namespace

RestoreSheet::RestoreSheet(const QString& name, const QString& listName, QWidget* parent) : QDialog(parent)
{
    setObjectName(name + QStringLiteral("Sheet"));
    setWindowModality(Qt::WindowModal);
    m_checklist = new RestoreChecklistModel(this);
    m_tableView = new QListView(this);
    m_tableView->setObjectName(name + QStringLiteral("Table"));
    m_tableView->setAccessibleName(listName);
    m_tableView->setModel(m_checklist);
    m_tableView->setUniformItemSizes(true);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(m_tableView, &QListView::clicked, this, [this](const QModelIndex& index) { rowClicked(index.row()); });
    connect(m_tableView, &QListView::activated, this, [this](const QModelIndex& index) { rowClicked(index.row()); });
    // The filter sits on the sheet and not on the list: the list must get the key first to
    // activate its row, and only what it passes up to its parent is stopped.
    installEventFilter(new ReturnStaysOnTheRow(*m_tableView, this));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* clear = buttons->addButton(QStringLiteral("Clear"), QDialogButtonBox::DestructiveRole);
    clear->setObjectName(name + QStringLiteral("Clear"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(name + QStringLiteral("Cancel"));
    QPushButton* restore = buttons->addButton(QStringLiteral("Restore"), QDialogButtonBox::AcceptRole);
    restore->setObjectName(name + QStringLiteral("Restore"));
    restore->setDefault(true);
    // The lambdas call the virtual methods at click time, when the subclass is fully constructed.
    connect(clear, &QPushButton::clicked, this, [this] { clearAll(); });
    connect(cancel, &QPushButton::clicked, this, [this] { closeSheet(); });
    connect(restore, &QPushButton::clicked, this, [this] { undeleteAndClose(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tableView);
    layout->addWidget(buttons);
    // Tied to finished and not to the buttons, so that the cleanup does not depend on which way
    // the dialog was closed.
    connect(this, &QDialog::finished, this, &RestoreSheet::sheetEnded);
}

void RestoreSheet::showCandidates(const QStringList& texts)
{
    m_checklist->setRows(texts);
    m_loaded = true;
}

void RestoreSheet::forgetCandidates()
{
    // The flag falls before the rows go, so whatever reacts to the model's reset already finds
    // isLoaded() false.
    m_loaded = false;
    m_checklist->setRows({});
}

void RestoreSheet::rowClicked(int row)
{
    m_checklist->toggle(row);
    // The mark is the only sign of choice in this list; a selection left behind would look like a
    // second one.
    m_tableView->clearSelection();
}

void RestoreSheet::sheetEnded()
{
    hide();
    // The subclass decides what forgetting involves, so this must run while the sheet still exists
    // as that subclass.
    clearUndeleteCandidates();
    // A sheet without a parent has no window to bring back, and just hides.
    if (QWidget* window = parentWidget() ? parentWidget()->window() : nullptr) {
        window->raise();
        window->activateWindow();
    }
}
