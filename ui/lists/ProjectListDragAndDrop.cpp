/*
 * Turns a drag of one project row into a change of the projects' stored order. The drag data holds
 * row numbers behind the list's own mark; a drop unpacks them, checks mark and target, and works
 * out the new order from the displayed projects. Rows are positions in the current arrangement, so
 * they are resolved to project pointers before either controller is rearranged.
 */
#include "ui/lists/ProjectListDragAndDrop.h"

#include "model/IndexAdjuster.h"
#include "model/TODOList.h"
#include "platform/widgets/ArrayController.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <QRandomGenerator>

#include <algorithm>
#include <limits>

namespace {

constexpr qint64 kAlphabeticalOrder = 1;

QList<TODOList*> projectsOf(const ArrayController& controller)
{
    QList<TODOList*> projects;
    projects.reserve(controller.count());
    for (ManagedObject* object : controller.arrangedObjects())
        projects.append(static_cast<TODOList*>(object));
    return projects;
}

} // namespace

const QString ProjectListDragAndDrop::kMimeType = QStringLiteral("TODOListDataType");

ProjectListDragAndDrop::ProjectListDragAndDrop(ArrayController& displayed, ArrayController& all)
    : m_displayed(displayed), m_all(all), m_mark(QRandomGenerator::global()->generate64())
{
}

bool ProjectListDragAndDrop::canStartDrag(qint64 projectOrder, bool filteringWithTags)
{
    return projectOrder != kAlphabeticalOrder && !filteringWithTags;
}

QMimeData* ProjectListDragAndDrop::dragData(const QList<int>& rows) const
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // Mark first, then rows: draggedRows reads them back in this order and with these types, so
    // both must change together.
    stream << m_mark << rows;
    auto* data = new QMimeData;
    data->setData(kMimeType, bytes);
    return data;
}

bool ProjectListDragAndDrop::hasProjectRows(const QMimeData& data)
{
    return data.hasFormat(kMimeType);
}

std::optional<QList<int>> ProjectListDragAndDrop::draggedRows(const QMimeData& data) const
{
    if (!hasProjectRows(data))
        return std::nullopt;
    QByteArray bytes = data.data(kMimeType);
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    quint64 mark = 0;
    QList<int> rows;
    stream >> mark >> rows;
    // Data cut short leaves the stream in an error state, and its rows are then dropped even if
    // the mark matches.
    if (stream.status() != QDataStream::Ok || mark != m_mark)
        return std::nullopt;
    return rows;
}

bool ProjectListDragAndDrop::canDropProjectsAt(const Target& target) const
{
    return target.row >= 0 && target.row < m_displayed.count();
}

bool ProjectListDragAndDrop::acceptDrop(const QMimeData& data, const Target& target)
{
    const std::optional<QList<int>> rows = draggedRows(data);
    if (!rows || rows->size() != 1)
        return false;
    const int dragged = rows->first();
    // The dragged row was stored when the drag began, so it is checked against the count of now
    // before it is used.
    if (dragged == target.row || !canDropProjectsAt(target) || dragged < 0 || dragged >= m_displayed.count())
        return false;
    auto* moved = static_cast<TODOList*>(m_displayed.objectAt(dragged));
    auto* onto = static_cast<TODOList*>(m_displayed.objectAt(target.row));
    // Before the target when dropped between rows or onto a row above its own, after it otherwise.
    const bool before = target.above || target.row < dragged;
    // Higher indexes stand nearer the top: onto a project of index 7, before gives 8 and after
    // gives 6. Widened to 64 bits, the step can't overflow at the ends of the range, and the clamp
    // brings it back.
    const qint64 index = qint64(onto->index()) + (before ? 1 : -1);
    moved->setIndex(qint32(std::clamp<qint64>(index, std::numeric_limits<qint32>::min(),
                                              std::numeric_limits<qint32>::max())));
    // The indexes are renumbered along the order the user made, not along a sort of the new index:
    // projects of equal index would sort in any order, and the list and the server would differ.
    QList<TODOList*> order = projectsOf(m_displayed);
    order.removeAt(dragged);
    // The target is looked up after the removal, which may have shifted it. With A B C D, dragging
    // A onto C leaves B C D, finds C at 1 and inserts at 2: B C A D.
    order.insert(order.indexOf(onto) + (before ? 0 : 1), moved);
    IndexAdjuster::adjustListIndices(order);
    m_all.rearrangeObjects();
    m_displayed.rearrangeObjects();
    return true;
}
