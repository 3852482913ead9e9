#pragma once

#include "model/TODOList.h"
#include "platform/ObjectHandle.h"
#include "ui/lists/ProjectCountingQueue.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <array>
#include <optional>

class QPainter;
class TODOList;

// The first cell of a project list row: a small picture of the project with four tiles in its
// quadrant colours, each with the number of the quadrant's items that pass the item filter, a red
// badge with the number of overdue items, and a veil over all of it while the project is archived.
// The list keeps one cell per project and paints it into the row; the cell asks the list's counting
// queue for its numbers and counts again whenever the project's items or the item filter change in
// a way that can move them. Only the numbers of the cell's latest count for its present project are
// ever shown.
class ProjectCountersTableCellView : public QObject
{
    Q_OBJECT
public:
    static constexpr int kInset = 8;
    static constexpr int kBadgeHeight = 18;

    explicit ProjectCountersTableCellView(QObject* parent = nullptr);
    // Cancels its count.
    ~ProjectCountersTableCellView() override;

    void setQueue(ProjectCountingQueue* queue);
    TODOList* project() const { return m_project.get(); }
    // Another project: cleared numbers, tiles and mark drawn anew, and a count started. The same
    // project again changes nothing.
    void setProject(TODOList* project);

    void refreshAll();
    void refreshCounterQuadrants();
    // Skipped, keeping the tiles as they were, while a colour text is missing or unreadable.
    void refreshColorQuadrants();
    void refreshTags();
    void cleanCounterQuadrants();

    quint64 quadrantCounter(int quadrant) const { return m_counts.quadrants[size_t(quadrant)]; }
    quint64 totalCounter() const { return m_counts.total(); }
    quint64 overdueCounter() const { return m_counts.overdue; }
    void setQuadrantCounter(int quadrant, quint64 value);
    void setOverdueCounter(quint64 value);

    // What the cell shows: a number text is empty for 0, the badge is hidden for no overdue item.
    QString quadrantLabel(int quadrant) const;
    QString overdueLabel() const;
    // The numbers as a screen reader says them: each quadrant by its name, then the overdue items.
    QString spokenCounts() const;
    bool isOverdueBadgeVisible() const { return m_counts.overdue != 0; }
    std::optional<QColor> tileColor(int quadrant) const { return m_tileColors[size_t(quadrant)]; }
    QColor labelColor(int quadrant) const;
    bool isArchivedMarkVisible() const { return m_archived; }
    // The tiles' area: the cell inset on every side.
    static QRect containerRect(const QRect& cell);
    void paint(QPainter& painter, const QRect& cell) const;

Q_SIGNALS:
    // What the cell shows changed: the list repaints its row.
    void needsDisplay();

private:
    void storeChanged(const ProjectCountTriggers& triggers);
    void forgetProject();

    QPointer<ProjectCountingQueue> m_queue;
    ObjectHandle<TODOList> m_project;
    std::optional<ProjectCountingQueue::Ticket> m_ticket;
    ProjectCounts m_counts;
    std::array<std::optional<QColor>, 4> m_tileColors{};
    bool m_archived = false;
    QMetaObject::Connection m_storeConnection;
    QMetaObject::Connection m_filterConnection;
};
