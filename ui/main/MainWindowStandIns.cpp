/*
 * Supplies simple versions of the main window's parts: a working project list, and panels that
 * show a notice or the selected project's name. In the project list, fetch() fills an
 * ArrayController from the document's context, a table model presents its rows, and the list view
 * shares the model's selection, so a selection made by a click or by code ends up in the same
 * controller and leaves as selectionChanged. Widgets are made without a parent and pass to the
 * window when it places them; until then their part must delete them.
 */
#include "ui/main/MainWindowStandIns.h"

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
    // The callers hold their widgets in QPointers, which turn null when the widget is destroyed
    // elsewhere, so a widget that went down with the window is not deleted twice. One that has a
    // parent is left to that parent.
    if (widget && !widget->parent())
        delete widget;
}

QWidget* notice(const QString& objectName, QLabel* title, const QString& text)
{
    auto* widget = new QWidget;
    widget->setObjectName(objectName);
    auto* layout = new QVBoxLayout(widget);
    layout->addStretch();
    // A null title gives a notice with the text line alone. A title arrives without a parent, and
    // adding it to the layout makes it a child of the widget, which then owns it. Its size grows
    // by 1.4, so 10 points become 14.
    if (title) {
        QFont font = title->font();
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

} // namespace

// ---- Project list ---------------------------------------------------------------------------------

ProjectListStandIn::ProjectListStandIn(MyDocument& document, MainWindowController* window, QObject* parent)
    : ProjectListView(parent), m_document(document), m_window(window), m_projects(new ArrayController(this)),
      m_model(new ArrayTableModel(*m_projects, this))
{
    m_projects->setSortDescriptors({SortDescriptor{QStringLiteral("index"), false, Predicate::None, {}}});
    m_model->addColumn({QStringLiteral("Name"),
                        [](const ManagedObject& object, int role) -> QVariant {
                            if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
                                return {};
                            return static_cast<const TODOList&>(object).name();
                        },
                        {},
                        {}});
    if (ObjectContext* context = document.managedObjectContext())
        m_model->followChanges(*context);
    connect(m_projects, &ArrayController::selectionChanged, this, &ProjectListView::selectionChanged);
}

ProjectListStandIn::~ProjectListStandIn()
{
    deleteIfUnplaced(m_view);
}

QWidget* ProjectListStandIn::widget()
{
    if (!m_view) {
        m_view = new QListView;
        m_view->setObjectName(QStringLiteral("projectsTableView"));
        m_view->setAccessibleName(QStringLiteral("Projects"));
        m_view->setModel(m_model);
        // Must come after setModel(), which gives the view a new selection model of its own.
        // Sharing the model's one keeps the view and m_projects on the same selection.
        m_view->setSelectionModel(m_model->selectionModel());
        m_view->setSelectionMode(QAbstractItemView::SingleSelection);
        m_view->setUniformItemSizes(true);
        m_view->setFrameShape(QFrame::NoFrame);
        m_view->installEventFilter(this);
        // The click signal also comes for a row that is already selected, where the selection does
        // not change, so clicking the current project still brings back the project view.
        connect(m_view, &QListView::clicked, this, [this] {
            if (!m_window)
                return;
            m_window->showView(MainWindowController::ProjectView);
            m_window->selectItem(nullptr);
        });
    }
    return m_view;
}

bool ProjectListStandIn::eventFilter(QObject* watched, QEvent* event)
{
    // Without a window there is nowhere to send the keys, and the list keeps its ordinary
    // handling.
    if (watched != m_view || event->type() != QEvent::KeyPress || !m_window)
        return ProjectListView::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const int row = m_projects->selectionIndex();
    const int last = m_projects->count() - 1;
    if (key == Qt::Key_Right) {
        m_window->enableCenter();
        return true;
    }
    // With three projects, last is 2: Down on row 2 wraps to view type 0 and Up on row 0 to view
    // type 4. In an empty list last is -1, so both keys leave it at once.
    if ((key == Qt::Key_Up && row <= 0) || (key == Qt::Key_Down && row >= last)) {
        m_window->enableToolbarChoicesWithViewType(key == Qt::Key_Up ? 4 : 0);
        return true;
    }
    // The list moves the selection itself, in the project view.
    if (key == Qt::Key_Up || key == Qt::Key_Down)
        m_window->showView(MainWindowController::ProjectView);
    // Returning false lets the list view handle the key after the window has switched views;
    // returning true above keeps the key from it.
    return false;
}

void ProjectListStandIn::fetch()
{
    // Only projects with state 0 are listed, so one that markProject() gives another state drops
    // out.
    if (ObjectContext* context = m_document.managedObjectContext())
        m_projects->setFetchRequest(context, FetchRequest(TODOList::entityName(), Predicate::key(QStringLiteral("state")) == 0));
    selectFirstWhenNone();
}

void ProjectListStandIn::selectFirstWhenNone()
{
    // An existing selection is kept, and an empty list stays without one.
    if (m_projects->selectionIndexes().isEmpty() && m_projects->count() > 0)
        m_projects->setSelectionIndex(0);
}

void ProjectListStandIn::scrollToSelection()
{
    if (m_view && m_projects->selectionIndex() >= 0)
        m_view->scrollTo(m_model->index(m_projects->selectionIndex(), 0));
}

qint64 ProjectListStandIn::numProjects() const
{
    return m_projects->count();
}

QList<TODOList*> ProjectListStandIn::allProjects() const
{
    QList<TODOList*> projects;
    for (ManagedObject* object : m_projects->arrangedObjects())
        projects.append(static_cast<TODOList*>(object));
    return projects;
}

TODOList* ProjectListStandIn::selectedProject() const
{
    const ArrayController::Objects selected = m_projects->selectedObjects();
    // Null when nothing is selected, and also when more than one project is.
    return selected.size() == 1 ? static_cast<TODOList*>(selected.first()) : nullptr;
}

qint64 ProjectListStandIn::selectProject(TODOList* project)
{
    if (!project)
        return kNotFound;
    const int row = m_projects->indexOf(project);
    // A project that is not in the list, such as one whose state is not 0, leaves the current
    // selection as it was.
    if (row < 0)
        return kNotFound;
    m_projects->setSelectionIndex(row);
    scrollToSelection();
    return row;
}

void ProjectListStandIn::deselectAll()
{
    m_projects->clearSelection();
}

void ProjectListStandIn::makeFirstResponder()
{
    // widget() makes the view if it does not exist yet, so scrollToSelection() below has something
    // to scroll.
    widget()->setFocus(Qt::OtherFocusReason);
    selectFirstWhenNone();
    scrollToSelection();
}

void ProjectListStandIn::markProject(TODOList* project, int state)
{
    if (!project)
        return;
    // Row and selection are read before the state changes, because rearranging may take the
    // project out of the list.
    const int row = m_projects->indexOf(project);
    const bool wasSelected = selectedProject() == project;
    project->setState(state);
    m_projects->rearrangeObjects();
    // Moves the selection to a neighbour only if the selected project has left the list. With rows
    // 0 to 2 and row 2 gone, min(2, 1) selects row 1, the new last; with row 0 gone, row 0 is now
    // the project that followed it.
    if (wasSelected && row >= 0 && m_projects->indexOf(project) < 0 && m_projects->count() > 0) {
        m_projects->setSelectionIndex(std::min(row, m_projects->count() - 1));
        scrollToSelection();
    }
}

TODOList* ProjectListStandIn::addNewProject(const QString& name)
{
    TODOList* project = m_document.newProject();
    project->setName(name);
    // State 0 is what fetch() filters on; with another value the new project would not be listed.
    project->setState(0);
    project->setTextFirstQuadrant(QStringLiteral("Do Now"));
    project->setTextSecondQuadrant(QStringLiteral("Do Later"));
    project->setTextThirdQuadrant(QStringLiteral("Delegate"));
    project->setTextFourthQuadrant(QStringLiteral("Postpone"));
    const auto colour = [](double red, double green, double blue) {
        // Colours are stored as text with six decimals and full opacity: the first one becomes
        // "{0.360000, 0.644000, 0.751000, 1.000000}".
        return QString::asprintf("{%f, %f, %f, %f}", red, green, blue, 1.0);
    };
    project->setColorFirstQuadrant(colour(0.36, 0.644, 0.751));
    project->setColorSecondQuadrant(colour(0.636, 0.778, 0.833));
    project->setColorThirdQuadrant(colour(0.636, 0.778, 0.833));
    project->setColorFourthQuadrant(colour(0.854, 0.927, 0.919));
    rearrange();
    // The new project is not selected as such: a selection that exists stays, and otherwise the
    // first row is taken, whichever project that is. The caller gets the project back and can
    // select it.
    selectFirstWhenNone();
    return project;
}

void ProjectListStandIn::rearrange()
{
    m_projects->rearrangeObjects();
}

// ---- Centre views -----------------------------------------------------------------------------------

CentreViewStandIn::CentreViewStandIn(const QString& title, const QString& objectName, QObject* parent)
    : QuadrantsView(parent), m_title(title)
{
    // The label is made here and not at the first widget() call, so setProject() can write to it
    // at any time after construction. notice() hands it to m_widget.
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
    // A view given a fixed title keeps it whichever project is selected.
    if (m_title.isEmpty())
        m_titleLabel->setText(project ? project->name() : QStringLiteral("No project selected"));
}

void CentreViewStandIn::focusQuadrant(int quadrant)
{
    Q_UNUSED(quadrant);
    // There are no quadrant tables here, so the whole notice takes the focus whatever the number.
    m_widget->setFocus();
}

// ---- Detail and feed panels -------------------------------------------------------------------------

ItemPanelStandIn::~ItemPanelStandIn()
{
    deleteIfUnplaced(m_widget);
}

QWidget* ItemPanelStandIn::widget()
{
    if (!m_widget)
        m_widget = notice(QStringLiteral("itemPanel"), nullptr, QStringLiteral("Item details are not available yet."));
    return m_widget;
}

ProjectInspectorStandIn::~ProjectInspectorStandIn()
{
    deleteIfUnplaced(m_name);
}

QWidget* ProjectInspectorStandIn::widget()
{
    if (!m_name) {
        m_name = new QLabel(QStringLiteral("No project selected"));
        m_name->setObjectName(QStringLiteral("projectInspector"));
        QFont font = m_name->font();
        font.setBold(true);
        m_name->setFont(font);
        m_name->setAlignment(Qt::AlignCenter);
        m_name->setWordWrap(true);
    }
    return m_name;
}

void ProjectInspectorStandIn::setProject(TODOList* project)
{
    // Called for its effect: it makes the label when the project is set before the window has
    // asked for the widget.
    widget();
    m_name->setText(project ? project->name() : QStringLiteral("No project selected"));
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
    // pendingCount() is 0 here, and nothing is reported even when reportIfEmpty is set.
    Q_UNUSED(anchor);
    Q_UNUSED(reportOnlyIfNew);
    Q_UNUSED(reportIfEmpty);
}

QList<SortDescriptor> ItemFilterStandIn::sortDescriptors() const
{
    // The same descriptor as the project list uses, in keeping with sortModeIsManual(), which
    // returns true.
    return {SortDescriptor{QStringLiteral("index"), false, Predicate::None, {}}};
}
