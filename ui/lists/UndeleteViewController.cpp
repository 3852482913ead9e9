#include "ui/lists/UndeleteViewController.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "sync/QXRestManager.h"
#include "ui/lists/RestoreChecklistModel.h"

#include <QDebug>
#include <QDialogButtonBox>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

UndeleteViewController::UndeleteViewController(Services services, QWidget* parent)
    : QDialog(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("undeleteItemsSheet"));
    setWindowModality(Qt::WindowModal);
    m_checklist = new RestoreChecklistModel(this);
    m_tableView = new QListView(this);
    m_tableView->setObjectName(QStringLiteral("undeleteItemsTable"));
    m_tableView->setAccessibleName(QStringLiteral("Deleted items"));
    m_tableView->setModel(m_checklist);
    m_tableView->setUniformItemSizes(true);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A click marks or unmarks the row and no row stays selected; Space does the same.
    connect(m_tableView, &QListView::clicked, this, [this](const QModelIndex& index) { rowClicked(index.row()); });
    connect(m_tableView, &QListView::activated, this, [this](const QModelIndex& index) { rowClicked(index.row()); });

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* clear = buttons->addButton(QStringLiteral("Clear"), QDialogButtonBox::DestructiveRole);
    clear->setObjectName(QStringLiteral("undeleteItemsClear"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("undeleteItemsCancel"));
    QPushButton* restore = buttons->addButton(QStringLiteral("Restore"), QDialogButtonBox::AcceptRole);
    restore->setObjectName(QStringLiteral("undeleteItemsRestore"));
    restore->setDefault(true);
    connect(clear, &QPushButton::clicked, this, &UndeleteViewController::clearAll);
    connect(cancel, &QPushButton::clicked, this, &UndeleteViewController::closeSheet);
    connect(restore, &QPushButton::clicked, this, &UndeleteViewController::undeleteAndClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tableView);
    layout->addWidget(buttons);
}

void UndeleteViewController::loadUndeleteCandidates()
{
    m_items.clear();
    m_loaded = false;
    if (TODOList* project = m_services.selectedProject ? m_services.selectedProject() : nullptr) {
        for (TODOItem* item : project->contains())
            if (item->state() == 2 || item->state() == 3)
                m_items.append(item);
        std::sort(m_items.begin(), m_items.end(), [](const TODOItem* a, const TODOItem* b) { return a->name() < b->name(); });
        m_loaded = true;
    }
    QStringList names;
    for (const TODOItem* item : std::as_const(m_items))
        names.append(item->name());
    qInfo().noquote() << QStringLiteral("%1 items table view").arg(m_items.size());
    m_checklist->setRows(names);
}

void UndeleteViewController::clearUndeleteCandidates()
{
    m_items.clear();
    m_loaded = false;
    m_checklist->setRows({});
}

void UndeleteViewController::rowClicked(int row)
{
    m_checklist->toggle(row);
    m_tableView->clearSelection();
}

void UndeleteViewController::undeleteItem(TODOItem* item, int state)
{
    item->resetIDs();
    item->setState(state);
}

void UndeleteViewController::undeleteAndClose()
{
    for (int row : m_checklist->markedRows())
        undeleteItem(m_items.at(row), 0);
    closeSheet();
}

void UndeleteViewController::clearAll()
{
    // Cleared items stay in their project as deleted items; they never move to the inbox.
    for (TODOItem* item : std::as_const(m_items)) {
        if (item->state() == 3)
            continue;
        item->setState(3);
        if (!item->isValidUniID())
            continue;
        // The sync engine's send ticks pass deleted items by, so those the server knows go now.
        item->setEdited_since(1);
        if (m_services.rest)
            m_services.rest->sendItemToServer(item);
    }
    loadUndeleteCandidates();
}

void UndeleteViewController::closeSheet()
{
    clearUndeleteCandidates();
    done(1);
}
