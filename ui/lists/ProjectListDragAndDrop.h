#pragma once

#include <QList>
#include <QString>

#include <optional>

class ArrayController;
class QMimeData;

// How the project list's rows are dragged to another place of the manual order. A drag carries the
// dragged rows' positions in the displayed list ("TODOListDataType") with a mark of the list they
// came from, since they mean something only to that list. A drop writes the moved project's index
// next to its target's and then renumbers the displayed projects, in the order the drop made, so
// that their indexes strictly descend; the changed indexes are ordinary project edits, sent like
// any other.
class ProjectListDragAndDrop
{
public:
    static const QString kMimeType; // "TODOListDataType"

    // Where a drop lands: onto a row, or above it (between two rows); the row equal to the number
    // of rows is below the last one.
    struct Target
    {
        int row = -1;
        bool above = false;
    };

    // `displayed` is the list the user sees and reorders; `all` holds every live project.
    ProjectListDragAndDrop(ArrayController& displayed, ArrayController& all);

    // A drag may start only where a drop can show its effect: not in the alphabetical order, not
    // while project tags narrow the list.
    static bool canStartDrag(qint64 projectOrder, bool filteringWithTags);
    QMimeData* dragData(const QList<int>& rows) const;
    // Whether the drag carries project rows (of any list).
    static bool hasProjectRows(const QMimeData& data);
    // The dragged rows of a drag of this list's rows; nothing for any other drag.
    std::optional<QList<int>> draggedRows(const QMimeData& data) const;

    // A drop of project rows below the last row does nothing; anywhere else it may move.
    bool canDropProjectsAt(const Target& target) const;
    // Moves the one dragged project to the target. False, changing nothing, for a drag of another
    // list, of several rows, or onto the dragged row itself.
    bool acceptDrop(const QMimeData& data, const Target& target);

private:
    ArrayController& m_displayed;
    ArrayController& m_all;
    quint64 m_mark; // drawn at random for each list
};
