/*
 * Turns outside content into a new item of one quadrant. The item adder makes the item first; its
 * title, notes, icon and link are then filled in, and the list is arranged again so the row can be
 * selected. Callers going through the drop interface get that same item wrapped, with tagging
 * handed in as a callback. One grapheme count decides both where a title is cut and whether its
 * full text goes to the notes, so the two agree.
 */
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

#include <QTextBoundaryFinder>

QuadrantDropTarget::QuadrantDropTarget(const ItemCommandServices& services, ItemAdder& adder, int quadrant)
    : m_services(services), m_adder(adder), m_quadrant(quadrant)
{
}

namespace {

// Where the first kLongestTitle characters as the user sees them end (an emoji or a letter with
// its accents is one character), so that a cut never splits one.
qsizetype endOfShortTitle(const QString& title)
{
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, title);
    qsizetype end = 0;
    // An empty title skips the loop and gives 0, which equals its size, so it counts as short.
    for (int n = 0; n < QuadrantDropTarget::kLongestTitle && end >= 0 && end < title.size(); ++n)
        end = characters.toNextBoundary();
    return end < 0 ? title.size() : end;
}

bool isLongTitle(const QString& title)
{
    return endOfShortTitle(title) < title.size();
}

} // namespace

QString QuadrantDropTarget::shortTitle(const QString& title)
{
    const qsizetype end = endOfShortTitle(title);
    if (end >= title.size())
        return title;
    // The dots come on top of the limit: 120 plain letters become the first 100 plus "...", 103 in
    // all.
    return title.left(end).trimmed() + QStringLiteral("...");
}

TODOItem* QuadrantDropTarget::addItemWithTitle(const std::optional<QString>& title, const QString& icon,
                                               const std::optional<QString>& link, const std::optional<QString>& notes)
{
    ArrayController* list = m_services.host->controllerForQuadrant(m_quadrant);
    if (!list)
        return nullptr;
    // Lives until the function returns, so adding the item and filling it in undo together.
    UndoGrouping step(m_services.document->managedObjectContext()->undoManager());
    TODOItem* item = m_adder.addTODOItemToQuadrant(m_quadrant, false);
    if (!item)
        return nullptr;
    const QString fullTitle = title.value_or(QString());
    item->setName(shortTitle(fullTitle));
    // Empty notes count as none here, so they don't keep a long title from being stored whole.
    if (isLongTitle(fullTitle) && notes.value_or(QString()).isEmpty())
        item->setDescriptionText(fullTitle);
    else if (notes)
        item->setDescriptionText(*notes);
    item->setIcon(icon);
    if (link)
        item->setMacResourceURL(*link);
    if (m_services.filter->sortModeIsManual())
        IndexAdjuster::adjustIndices(ItemLists::arrangedItems(*list));
    // Arranged only now, since the values set above can affect where the item sorts. A negative
    // row leaves the selection alone, yet the item is still returned.
    const int row = ItemLists::arrange(*list, item);
    if (row >= 0)
        m_services.host->selectRows(m_quadrant, {row});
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
