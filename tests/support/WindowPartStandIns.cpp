#include "tests/support/WindowPartStandIns.h"

#include "model/MyDocument.h"
#include "model/TODOList.h"
#include "platform/ObjectContext.h"
#include "platform/widgets/ArrayController.h"
#include "platform/widgets/ArrayTableModel.h"
#include "ui/main/MainWindowController.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QVBoxLayout>

namespace {

// A widget the window never took stays with its part.
void deleteIfUnplaced(QWidget* widget)
{
    // A widget with a parent is deleted by that parent, so deleting it here as well would be
    // wrong. The pointer is null when a panel was never asked for its widget.
    if (widget && !widget->parent())
        delete widget;
}

// Builds a widget with an optional heading above a line of text, centred vertically by the stretch
// at both ends. The layout makes the widget the parent of the title label, so a caller may keep a
// pointer to the label but must not delete it. A null title leaves the text alone.
QWidget* notice(const QString& objectName, QLabel* title, const QString& text)
{
    auto* widget = new QWidget;
    widget->setObjectName(objectName);
    auto* layout = new QVBoxLayout(widget);
    layout->addStretch();
    if (title) {
        QFont font = title->font();
        // A 10 point heading becomes 14 point.
        font.setPointSizeF(font.pointSizeF() * 1.4);
        font.setBold(true);
        title->setFont(font);
        title->setAlignment(Qt::AlignCenter);
        title->setWordWrap(true);
        layout->addWidget(title);
    }
    auto* line = new QLabel(text, widget);
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    line->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(line);
    layout->addStretch();
    return widget;
}

// Global and project variants of a view share one title. ProjectQuadrants gives an empty string,
// which CentreViewStandIn takes as the sign to show the project's name instead.
QString slotTitle(CentreSlot slot)
{
    switch (slot) {
    case CentreSlot::Inbox: return QStringLiteral("Inbox");
    case CentreSlot::MasterList: return QStringLiteral("Master View");
    case CentreSlot::Reports: return QStringLiteral("Reports");
    case CentreSlot::GlobalGantt:
    case CentreSlot::ProjectGantt: return QStringLiteral("Gantt");
    case CentreSlot::GlobalCalendar:
    case CentreSlot::ProjectCalendar: return QStringLiteral("Calendar");
    case CentreSlot::ProjectAnalytics: return QStringLiteral("Analytics");
    case CentreSlot::ProjectQuadrants: break;
    }
    return QString();
}

} // namespace

// ---- Centre views -----------------------------------------------------------------------------------

CentreViewStandIn::CentreViewStandIn(const QString& title, const QString& objectName, QObject* parent)
    : QuadrantsView(parent), m_title(title)
{
    m_titleLabel = new QLabel(title.isEmpty() ? QStringLiteral("No project selected") : title);
    m_widget = notice(objectName, m_titleLabel, QStringLiteral("This view is not available yet."));
}

CentreViewStandIn::~CentreViewStandIn()
{
    deleteIfUnplaced(m_widget);
}

QWidget* CentreViewStandIn::widget()
{
    return m_widget;
}

void CentreViewStandIn::setProject(TODOList* project)
{
    // A title given at construction stays fixed whatever project is chosen. Without one, the
    // heading follows the project, and a null project brings back the text the constructor began
    // with.
    if (m_title.isEmpty())
        m_titleLabel->setText(project ? project->name() : QStringLiteral("No project selected"));
}

// There are no quadrants to choose between here, so any index puts the focus on the whole widget.
void CentreViewStandIn::focusQuadrant(int quadrant)
{
    Q_UNUSED(quadrant);
    m_widget->setFocus();
}

// ---- Detail and feed panels -------------------------------------------------------------------------

ItemPanelStandIn::~ItemPanelStandIn()
{
    deleteIfUnplaced(m_widget);
}

QWidget* ItemPanelStandIn::widget()
{
    // Made on the first call; later calls return the same widget.
    if (!m_widget)
        m_widget = notice(QStringLiteral("itemPanel"), nullptr, QStringLiteral("Item details are not available yet."));
    return m_widget;
}

FeedStandIn::~FeedStandIn()
{
    deleteIfUnplaced(m_widget);
}

QWidget* FeedStandIn::widget()
{
    if (!m_widget)
        m_widget = notice(QStringLiteral("feedPanel"), new QLabel(QStringLiteral("Activity")),
                          QStringLiteral("The activity feed is not available yet."));
    return m_widget;
}

void SharingRequestsStandIn::showPendingRequests(QWidget* anchor, bool reportOnlyIfNew, bool reportIfEmpty)
{
    Q_UNUSED(anchor);
    Q_UNUSED(reportOnlyIfNew);
    Q_UNUSED(reportIfEmpty);
}

QList<SortDescriptor> ItemFilterStandIn::sortDescriptors() const
{
    return {SortDescriptor{QStringLiteral("index"), false, Predicate::None, {}}};
}

// Entries that are already set stay as they are, so a test supplies only the parts it is about.
// The factories create a new object on each call.
MainWindowParts withStandIns(MainWindowParts parts)
{
    if (!parts.itemPanel)
        parts.itemPanel = [](MainWindowController&) { return new ItemPanelStandIn; };
    if (!parts.feed)
        parts.feed = [](MainWindowController&) { return new FeedStandIn; };
    if (!parts.sharingRequests)
        parts.sharingRequests = [](MainWindowController&) { return new SharingRequestsStandIn; };
    if (!parts.itemFilter)
        parts.itemFilter = [](MainWindowController&) { return new ItemFilterStandIn; };
    if (!parts.quadrants)
        parts.quadrants = [](MainWindowController&) { return new CentreViewStandIn(QString(), QStringLiteral("quadrantsView")); };
    parts.centreView = [given = parts.centreView](MainWindowController& window, CentreSlot slot) -> CentreView* {
        if (CentreView* view = given ? given(window, slot) : nullptr)
            return view;
        return new CentreViewStandIn(slotTitle(slot), QStringLiteral("centreView%1").arg(int(slot)));
    };
    if (!parts.calendarSync)
        parts.calendarSync = [](MainWindowController&) { return new CalendarSyncStandIn; };
    return parts;
}
