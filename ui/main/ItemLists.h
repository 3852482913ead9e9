#pragma once

#include <QList>

class ArrayController;
class ManagedObject;
class TODOItem;

// The item lists of the window (quadrants, inbox, master list) read as items: the rows of a
// master list's project headers are left out.
namespace ItemLists {

QList<TODOItem*> arrangedItems(const ArrayController& list);
QList<TODOItem*> selectedItems(const ArrayController& list);
// The item at the row; null for a header row, or a row out of range.
TODOItem* itemAt(const ArrayController& list, int row);
// The item of the list's first selected row; null when nothing, or a header row, is selected.
TODOItem* selectedItem(const ArrayController& list);
// Rearranges the list so that the item takes its place, adding it to the list's content first when
// the list does not hold it yet. Its row then, or -1 when the list's filter hides it.
int arrange(ArrayController& list, TODOItem* item);

} // namespace ItemLists
