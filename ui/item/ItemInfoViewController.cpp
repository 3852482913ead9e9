/*
 * Fills five read-only labels from the item that the selection binding reports as shown. Both of
 * the binding's signals lead to one refresh, which rewrites every label from scratch, so no value
 * of an earlier item stays behind. An empty label means no item is shown, while a dash means the
 * item lacks that date or name.
 */
#include "ui/item/ItemInfoViewController.h"

#include "model/TODOItem.h"
#include "ui/item/SelectionBinding.h"

#include <QFormLayout>
#include <QLabel>
#include <QLocale>

namespace {

QLabel* makeValue(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

QString dateText(const QDateTime& date)
{
    // The conversion to local time can move the day: 23:30 UTC reads 01:30 on the next day in a
    // zone two hours ahead.
    return date.isValid() ? QLocale().toString(date.toLocalTime(), QLocale::ShortFormat) : QStringLiteral("-");
}

QString nameText(const QString& name)
{
    return name.isEmpty() ? QStringLiteral("-") : name;
}

} // namespace

ItemInfoViewController::ItemInfoViewController(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("itemInfo"));
    setAccessibleName(tr("Item information"));
    m_selection = new SelectionBinding(this);
    m_created = makeValue(QStringLiteral("itemInfoCreated"), this);
    m_creator = makeValue(QStringLiteral("itemInfoCreator"), this);
    m_modified = makeValue(QStringLiteral("itemInfoModified"), this);
    m_completed = makeValue(QStringLiteral("itemInfoCompleted"), this);
    m_completedBy = makeValue(QStringLiteral("itemInfoCompletedBy"), this);
    auto* form = new QFormLayout(this);
    form->addRow(tr("Created"), m_created);
    form->addRow(tr("Created by"), m_creator);
    form->addRow(tr("Modified"), m_modified);
    form->addRow(tr("Completed"), m_completed);
    form->addRow(tr("Completed by"), m_completedBy);
    connect(m_selection, &SelectionBinding::selectionChanged, this, &ItemInfoViewController::refresh);
    connect(m_selection, &SelectionBinding::selectedItemsChanged, this, &ItemInfoViewController::refresh);
    // Run once by hand, since no signal has come yet; the labels start in the same state that
    // refresh gives them later.
    refresh();
}

void ItemInfoViewController::setRepresentedObject(ArrayController* controller)
{
    m_selection->setController(controller);
}

void ItemInfoViewController::refresh()
{
    const TODOItem* item = m_selection->item();
    m_created->setText(item ? dateText(item->creationDate()) : QString());
    m_creator->setText(item ? nameText(item->creatorUsername()) : QString());
    // The timestamp is in seconds since 1970. Zero or less counts as never modified and ends as a
    // dash, and the cast drops fractions, so 90.7 becomes 90.
    const double modified = item ? item->lastModifiedTimestamp() : 0;
    m_modified->setText(item ? dateText(modified > 0 ? QDateTime::fromSecsSinceEpoch(qint64(modified)) : QDateTime())
                             : QString());
    m_completed->setText(item ? dateText(item->completionDate()) : QString());
    m_completedBy->setText(item ? nameText(item->completedByUsername()) : QString());
}
