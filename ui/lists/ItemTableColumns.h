#pragma once

#include <QtCore/qnamespace.h>

class ArrayTableModel;
class QTableView;
class UserDefaults;

// The two columns of the item tables of the quadrants and the inbox: the item's title, typed in
// place and drawn by the row cell, and its completion box, narrow, beside it.
namespace ItemTableColumns {

inline constexpr int kTitle = 0;
inline constexpr int kState = 1;

// Adds both columns to the model, each with `flags` beside its own.
void addTo(ArrayTableModel& model, Qt::ItemFlags flags = {});
// The look the tables share: whole rows selected, several at once; a title typed after the edit
// key; Tab leaving for the window's next control; no grid, frame or headers; the title as wide as
// the table leaves; rows at the font tier's height. Rows can be dragged out, nothing is drawn
// where they would drop.
void layOut(QTableView& table, UserDefaults& defaults);

} // namespace ItemTableColumns
