#include "ui/lists/QuadrantDropTarget.h"

#include "exchange/StoreDroppedItem.h"
#include "model/IndexAdjuster.h"
#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/TagManager.h"
#include "platform/ObjectContext.h"
#include "platform/UndoManager.h"
#include "platform/widgets/ArrayController.h"
#include "ui/main/ItemAdder.h"
#include "ui/main/ItemFilter.h"
#include "ui/main/ItemLists.h"

QuadrantDropTarget::QuadrantDropTarget(const ItemCommandServices& services, ItemAdder& adder, int quadrant)
    : m_services(services), m_adder(adder), m_quadrant(quadrant)
{
}

QString QuadrantDropTarget::shortTitle(const QString& title)
{
    if (title.size() <= kLongestTitle)
        return title;
    int length = kLongestTitle;
    // Never between the two halves of a character outside the basic plane.
    if (title.at(length - 1).isHighSurrogate())
        --length;
    return title.left(length).trimmed() + QStringLiteral("...");
}

TODOItem* QuadrantDropTarget::addItemWithTitle(const std::optional<QString>& title, const QString& icon,
                                               const std::optional<QString>& link, const std::optional<QString>& notes)
{
    ArrayController* list = m_services.host->controllerForQuadrant(m_quadrant);
    if (!list)
        return nullptr;
    UndoGrouping step(m_services.document->managedObjectContext()->undoManager());
    TODOItem* item = m_adder.addTODOItemToQuadrant(m_quadrant, false);
    if (!item)
        return nullptr;
    const QString fullTitle = title.value_or(QString());
    item->setName(shortTitle(fullTitle));
    const bool longTitle = fullTitle.size() > kLongestTitle;
    if (longTitle && notes.value_or(QString()).isEmpty())
        item->setDescriptionText(fullTitle);
    else if (notes)
        item->setDescriptionText(*notes);
    item->setIcon(icon);
    if (link)
        item->setMacResourceURL(*link);
    if (m_services.filter->sortModeIsManual())
        IndexAdjuster::adjustIndices(ItemLists::arrangedItems(*list));
    const int row = ItemLists::arrange(*list, item);
    if (row >= 0)
        m_services.host->selectRows(m_quadrant, {row});
    m_services.onboardingStepAccomplished(QStringLiteral("400"));
    return item;
}

DroppedItemPtr QuadrantDropTarget::addItem(const std::optional<QString>& title, const QString& icon,
                                           const std::optional<QString>& link, const std::optional<QString>& notes)
{
    TODOItem* item = addItemWithTitle(title, icon, link, notes);
    if (!item)
        return nullptr;
    return std::make_shared<StoreDroppedItem>(
        item, [](const QString& name, TODOItem* tagged) { TagManager::sharedInstance().addTagName(name, tagged); });
}
