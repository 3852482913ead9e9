/*
 * Holds the numbers, tile colours and archived mark of one project and paints them from this
 * stored state, without asking the model while painting. Colours and tags are read directly from
 * the model, while numbers are ordered from the queue and arrive through a callback. After
 * setProject has connected the cell, the queue's signals lead to storeChanged or straight to a new
 * count, and just the affected parts are refreshed. needsDisplay then tells the list to repaint.
 */
#include "ui/lists/ProjectCountersTableCellView.h"

#include "model/TODOList.h"
#include "model/TagManager.h"
#include "ui/main/ColorHelpers.h"

#include <QPainter>
#include <QPainterPath>
#include <QStringList>

namespace {

const QString kArchivedTag = QStringLiteral("archived");
const QColor kBadgeColor = QColor::fromRgbF(1.0f, 0.2f, 0.2f, 1.0f);
constexpr int kTileGap = 2;

QString numberText(quint64 value)
{
    return value == 0 ? QString() : QString::number(value);
}

} // namespace

ProjectCountersTableCellView::ProjectCountersTableCellView(QObject* parent) : QObject(parent) {}

ProjectCountersTableCellView::~ProjectCountersTableCellView()
{
    // The callback of a count holds a plain pointer to this cell, so a pending count must not
    // outlive it. The QPointer is null if the queue went first.
    if (m_queue && m_ticket)
        m_queue->cancel(*m_ticket);
}

// Call this before setProject: the queue's signals are connected there, and setting the same
// project again returns early.
void ProjectCountersTableCellView::setQueue(ProjectCountingQueue* queue)
{
    m_queue = queue;
}

void ProjectCountersTableCellView::setProject(TODOList* project)
{
    if (project == m_project.get())
        return;
    // Drops the old project's connections and count first; otherwise each signal would reach the
    // cell twice.
    forgetProject();
    m_project = project;
    if (!m_project)
        return;
    // The new numbers may take a while, and the old project's must not stand in for them.
    cleanCounterQuadrants();
    refreshAll();
    if (m_queue) {
        m_storeConnection = connect(m_queue, &ProjectCountingQueue::storeChanged, this,
                                    &ProjectCountersTableCellView::storeChanged);
        m_filterConnection = connect(m_queue, &ProjectCountingQueue::filtersChanged, this,
                                     &ProjectCountersTableCellView::refreshCounterQuadrants);
    }
}

// Leaves numbers, tiles and mark as they were and asks for no repaint; clearing them is up to the
// caller.
void ProjectCountersTableCellView::forgetProject()
{
    disconnect(m_storeConnection);
    disconnect(m_filterConnection);
    if (m_queue && m_ticket)
        m_queue->cancel(*m_ticket);
    m_ticket.reset();
    m_project = nullptr;
}

void ProjectCountersTableCellView::refreshAll()
{
    refreshColorQuadrants();
    refreshCounterQuadrants();
    refreshTags();
}

void ProjectCountersTableCellView::refreshCounterQuadrants()
{
    if (!m_project || !m_queue)
        return;
    if (m_ticket)
        m_queue->cancel(*m_ticket);
    // The ticket names this count: the numbers of an older one, or of another project, never show.
    m_ticket = m_queue->count(m_project, [this, project = m_project](const ProjectCounts& counts) {
        // A second guard besides the cancelled ticket: a result for a project the cell has left is
        // dropped.
        if (!project.isSameObject(m_project))
            return;
        // The count is finished, so there is nothing left to cancel.
        m_ticket.reset();
        for (int q = 0; q < 4; ++q)
            setQuadrantCounter(q, counts.quadrants[size_t(q)]);
        setOverdueCounter(counts.overdue);
    });
}

void ProjectCountersTableCellView::refreshColorQuadrants()
{
    if (!m_project)
        return;
    const QString texts[] = {m_project->colorFirstQuadrant(), m_project->colorSecondQuadrant(),
                             m_project->colorThirdQuadrant(), m_project->colorFourthQuadrant()};
    // Collected aside so that the tiles change all together or not at all: if the third text is
    // empty, the first two tiles keep their old colours as well.
    std::array<std::optional<QColor>, 4> colors;
    for (size_t q = 0; q < 4; ++q) {
        colors[q] = ColorHelpers::colorWithString(texts[q]);
        if (texts[q].isEmpty() || !colors[q])
            return;
    }
    m_tileColors = colors;
    Q_EMIT needsDisplay();
}

void ProjectCountersTableCellView::refreshTags()
{
    if (!m_project)
        return;
    const bool archived = TagManager::sharedInstance().list(m_project, kArchivedTag);
    if (archived != m_archived) {
        m_archived = archived;
        Q_EMIT needsDisplay();
    }
}

void ProjectCountersTableCellView::cleanCounterQuadrants()
{
    for (int q = 0; q < 4; ++q)
        setQuadrantCounter(q, 0);
    setOverdueCounter(0);
}

// Ignores a quadrant outside 0 to 3, and an equal value causes no repaint.
void ProjectCountersTableCellView::setQuadrantCounter(int quadrant, quint64 value)
{
    if (quadrant < 0 || quadrant > 3 || m_counts.quadrants[size_t(quadrant)] == value)
        return;
    m_counts.quadrants[size_t(quadrant)] = value;
    Q_EMIT needsDisplay();
}

void ProjectCountersTableCellView::setOverdueCounter(quint64 value)
{
    if (m_counts.overdue == value)
        return;
    m_counts.overdue = value;
    Q_EMIT needsDisplay();
}

QString ProjectCountersTableCellView::quadrantLabel(int quadrant) const
{
    return numberText(quadrantCounter(quadrant));
}

QString ProjectCountersTableCellView::overdueLabel() const
{
    return numberText(m_counts.overdue);
}

// Zeros are spoken for quadrants but left out for overdue items. With no project and zero counts
// the text is "1: 0, 2: 0, 3: 0, 4: 0".
QString ProjectCountersTableCellView::spokenCounts() const
{
    const TODOList* project = m_project.get();
    QStringList parts;
    for (int quadrant = 0; quadrant < 4; ++quadrant)
        parts << QStringLiteral("%1: %2")
                     .arg(project ? project->nameForQuadrant(unsigned(quadrant)) : QString::number(quadrant + 1))
                     .arg(quadrantCounter(quadrant));
    if (m_counts.overdue != 0)
        parts << tr("%1 overdue").arg(m_counts.overdue);
    return parts.join(QStringLiteral(", "));
}

// The index is not checked, so it must be 0 to 3. Black is for a tile without a colour.
QColor ProjectCountersTableCellView::labelColor(int quadrant) const
{
    const std::optional<QColor>& tile = m_tileColors[size_t(quadrant)];
    return tile ? ColorHelpers::textColorForBackground(*tile) : QColor(Qt::black);
}

void ProjectCountersTableCellView::storeChanged(const ProjectCountTriggers& triggers)
{
    if (!m_project)
        return;
    // Comes first and returns, so that nothing more is read from a deleted project.
    if (triggers.deleted.contains(m_project)) {
        forgetProject();
        return;
    }
    // Separate checks, as one change can put the project into several of these sets.
    if (triggers.recoloured.contains(m_project))
        refreshColorQuadrants();
    if (triggers.retagged.contains(m_project))
        refreshTags();
    if (triggers.recount.contains(m_project))
        refreshCounterQuadrants();
}

QRect ProjectCountersTableCellView::containerRect(const QRect& cell)
{
    return cell.adjusted(kInset, kInset, -kInset, -kInset);
}

void ProjectCountersTableCellView::paint(QPainter& painter, const QRect& cell) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect container = containerRect(cell);
    // A cell 100 wide has a container of 84, so the tiles are (84 - 2) / 2 = 41 wide. An odd
    // remainder leaves one pixel free at the right or bottom.
    const int tileWidth = (container.width() - kTileGap) / 2;
    const int tileHeight = (container.height() - kTileGap) / 2;
    // The badge sits on the container's top-right corner, over the top of the second tile.
    QRect badge;
    if (isOverdueBadgeVisible()) {
        // At least as wide as high, so a short number gets a circle: text 7 wide gives 18, text 20
        // wide gives 30.
        const int width = qMax(kBadgeHeight, painter.fontMetrics().horizontalAdvance(overdueLabel()) + 10);
        badge = QRect(container.right() - width + kBadgeHeight / 2, container.top() - kBadgeHeight / 2, width,
                      kBadgeHeight);
    }
    for (int q = 0; q < 4; ++q) {
        // q % 2 is the column and q / 2 the row, so tile 2 starts the lower row.
        const QRect tile(container.left() + (q % 2) * (tileWidth + kTileGap),
                         container.top() + (q / 2) * (tileHeight + kTileGap), tileWidth, tileHeight);
        if (const std::optional<QColor>& color = m_tileColors[size_t(q)]) {
            QPainterPath shape;
            shape.addRoundedRect(tile, 3, 3);
            painter.fillPath(shape, *color);
        }
        // A number under the badge moves down to the part of its tile the badge leaves free.
        QRect labelArea = tile;
        // Without overdue items the badge is a null rectangle, which intersects nothing, and the
        // number keeps the whole tile.
        if (badge.intersects(tile))
            labelArea.setTop(badge.bottom() + 1);
        painter.setPen(labelColor(q));
        painter.drawText(labelArea, Qt::AlignCenter, quadrantLabel(q));
    }
    if (!badge.isNull()) {
        QPainterPath shape;
        shape.addRoundedRect(badge, kBadgeHeight / 2.0, kBadgeHeight / 2.0);
        painter.fillPath(shape, kBadgeColor);
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter, overdueLabel());
    }
    // Painted last and over the whole cell, so it also fades the numbers and the badge.
    if (m_archived)
        painter.fillRect(cell, QColor(255, 255, 255, 150));
    painter.restore();
}
