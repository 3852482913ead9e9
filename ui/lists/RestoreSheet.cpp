#include "ui/lists/RestoreSheet.h"

#include "ui/lists/RestoreChecklistModel.h"

#include <QDialogButtonBox>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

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

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* clear = buttons->addButton(QStringLiteral("Clear"), QDialogButtonBox::DestructiveRole);
    clear->setObjectName(name + QStringLiteral("Clear"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(name + QStringLiteral("Cancel"));
    QPushButton* restore = buttons->addButton(QStringLiteral("Restore"), QDialogButtonBox::AcceptRole);
    restore->setObjectName(name + QStringLiteral("Restore"));
    restore->setDefault(true);
    connect(clear, &QPushButton::clicked, this, [this] { clearAll(); });
    connect(cancel, &QPushButton::clicked, this, [this] { closeSheet(); });
    connect(restore, &QPushButton::clicked, this, [this] { undeleteAndClose(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tableView);
    layout->addWidget(buttons);
    connect(this, &QDialog::finished, this, &RestoreSheet::sheetEnded);
}

void RestoreSheet::showCandidates(const QStringList& texts)
{
    m_checklist->setRows(texts);
    m_loaded = true;
}

void RestoreSheet::forgetCandidates()
{
    m_loaded = false;
    m_checklist->setRows({});
}

void RestoreSheet::rowClicked(int row)
{
    m_checklist->toggle(row);
    m_tableView->clearSelection();
}

void RestoreSheet::sheetEnded()
{
    hide();
    clearUndeleteCandidates();
    if (QWidget* window = parentWidget() ? parentWidget()->window() : nullptr) {
        window->raise();
        window->activateWindow();
    }
}
