/*
 * Puts the items of all projects into one table with a mode pop-up, an owner pop-up and a grouping
 * check box above it. Mode and grouping live in the user defaults: the check box writes its
 * default and the change comes back through valueChanged, while setViewMode() stores the mode and
 * passes it to the data source. Filter and order come from the window's ItemFilter, and the stored
 * mode is then applied again to rebuild the rows. Mode changes are dropped while the list is
 * hidden, so viewShown() has to bring the data source up to date. Clicks on parts of a cell become
 * a selection followed by an itemRequested signal.
 */
#include "ui/lists/MasterListViewController.h"

#include "collaboration/CapManager.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/ObjectContext.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/ArrayTableModel.h"
#include "sync/QXRestManager.h"
#include "ui/lists/MasterListDataSource.h"
#include "ui/lists/MasterListTableView.h"
#include "ui/lists/ItemMainTableCellView.h"
#include "ui/main/EmptyListHint.h"
#include "ui/main/FontTier.h"
#include "ui/main/ItemFilter.h"
#include "ui/main/ItemLists.h"
#include "ui/main/MainWindowController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kMainColumn = 0;

// The master list's rows: header rows take no part in the selection.
class MasterListModel : public ArrayTableModel
{
public:
    using ArrayTableModel::ArrayTableModel;

    // A header row loses only the selectable and editable flags and keeps the others it got from
    // the base class. The validity test comes first because the row of an invalid index is -1.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags flags = ArrayTableModel::flags(index);
        if (index.isValid() && MasterListDataSource::isProjectRow(controller().objectAt(index.row())))
            flags &= ~(Qt::ItemIsSelectable | Qt::ItemIsEditable);
        return flags;
    }
};

} // namespace

const QString MasterListViewController::kEditComponent = QStringLiteral("textFieldItemMainTableViewCell");

// The order matters. The data source and the model must exist before buildView(), which hands them
// to the table, and the default mode must be stored by then because the pop-up reads it. The
// connections come last, since their slots use the table, the pop-up and the check box that
// buildView() creates.
MasterListViewController::MasterListViewController(Services services, QObject* parent)
    : CentreView(parent), m_services(std::move(services))
{
    Q_ASSERT(m_services.window && m_services.clock);
    MainWindowController& window = mainWindow();
    UserDefaults& defaults = *window.services().defaults;
    m_dataSource = new MasterListDataSource(window.managedObjectContext(), window, defaults, *m_services.clock, this);
    m_model = new MasterListModel(*m_dataSource, this);
    m_model->addColumn({QStringLiteral("MainCell"),
                        [](const ManagedObject& object, int role) -> QVariant {
                            // One text serves display, typing and accessibility; other roles get
                            // an empty value here.
                            if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::AccessibleTextRole)
                                return {};
                            if (MasterListDataSource::isProjectRow(&object))
                                return static_cast<const TODOList&>(object).name();
                            return static_cast<const TODOItem&>(object).name();
                        },
                        [](ManagedObject& object, const QVariant& value, int role) {
                            // Returning false tells the model that nothing was written. Header
                            // rows are refused here as well as in flags(), which also protects the
                            // cast below.
                            if (role != Qt::EditRole || MasterListDataSource::isProjectRow(&object))
                                return false;
                            static_cast<TODOItem&>(object).setName(value.toString());
                            return true;
                        },
                        Qt::ItemIsEditable});
    if (ObjectContext* context = window.managedObjectContext())
        m_model->followChanges(*context);
    // The first start shows the first quadrant.
    if (!defaults.contains(kLastSelectedMasterListKey))
        defaults.setValue(kLastSelectedMasterListKey, int(MasterListDataSource::Quadrant1));
    buildView();
    connect(&window.itemFilter(), &ItemFilter::filtersChanged, this, &MasterListViewController::updateFilters);
    connect(&window.itemFilter(), &ItemFilter::sortDescriptorsChanged, this,
            &MasterListViewController::updateSortDescriptors);
    // Watching the default rather than the check box means that a change of the grouping made
    // elsewhere is taken as well.
    connect(&defaults, &UserDefaults::valueChanged, this, [this](const QString& key, const QVariant&, const QVariant& value) {
        if (key == MasterListDataSource::kMasterGroupByProject)
            setGroupByProject(value.toBool());
    });
    // A rearrangement can move the header rows to other row numbers, so the heights have to be set
    // again afterwards.
    connect(m_dataSource, &ArrayController::rearranged, this, &MasterListViewController::showRowHeights);
}

// The QPointer is null if the view has already been destroyed. A view without a parent has no
// other owner and is deleted here; one with a parent is deleted by that parent.
MasterListViewController::~MasterListViewController()
{
    // Unless the window has taken the view into its centre.
    if (m_view && !m_view->parent())
        delete m_view;
}

void MasterListViewController::buildView()
{
    UserDefaults& defaults = *mainWindow().services().defaults;
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("masterListView"));
    auto* layout = new QVBoxLayout(m_view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(6, 4, 6, 4);
    auto* modeLabel = new QLabel(QStringLiteral("Show:"));
    m_optionsButton = new QComboBox;
    m_optionsButton->setObjectName(QStringLiteral("masterListModePopUp"));
    m_optionsButton->setAccessibleName(QStringLiteral("Master list mode"));
    m_optionsButton->addItems(MasterListDataSource::modeTitles());
    modeLabel->setBuddy(m_optionsButton);
    // A stored number outside the modes, such as -1 or 8, shows "All Quadrants" in the pop-up. The
    // default itself is left alone here; setViewMode() corrects it when the list is shown.
    const qint64 stored = defaults.integerValue(kLastSelectedMasterListKey);
    m_optionsButton->setCurrentIndex(stored >= 0 && stored < MasterListDataSource::kModeCount ? int(stored)
                                                                                              : int(MasterListDataSource::AllQuadrants));
    // A title that is none of the modes' changes nothing.
    connect(m_optionsButton, &QComboBox::textActivated, this, [this](const QString& title) {
        // textActivated is emitted only when the user picks an entry, so the setCurrentIndex() in
        // setViewMode() does not lead back here.
        const qsizetype mode = MasterListDataSource::modeTitles().indexOf(title);
        if (mode >= 0)
            setViewMode(int(mode));
    });
    bar->addWidget(modeLabel);
    bar->addWidget(m_optionsButton);
    m_delegateButton = new QComboBox;
    m_delegateButton->setObjectName(QStringLiteral("masterListOwnerPopUp"));
    m_delegateButton->setAccessibleName(QStringLiteral("Filter by owner"));
    mainWindow().itemFilter().setUpDelegatedToPopUpButton(m_delegateButton);
    bar->addWidget(m_delegateButton);
    bar->addStretch();
    m_groupButton = new QCheckBox(QStringLiteral("Group by Project"));
    m_groupButton->setObjectName(QStringLiteral("masterListGroupButton"));
    m_groupButton->setAccessibleName(QStringLiteral("Group by Project"));
    // Set before toggled is connected, so that showing the initial state does not write the
    // default.
    m_groupButton->setChecked(m_dataSource->groupByProject());
    // The box only writes the default. The valueChanged handler from the constructor then calls
    // setGroupByProject(), which regroups the rows.
    connect(m_groupButton, &QCheckBox::toggled, this, [&defaults](bool group) {
        defaults.setValue(MasterListDataSource::kMasterGroupByProject, group);
    });
    bar->addWidget(m_groupButton);
    layout->addLayout(bar);

    m_table = new MasterListTableView(*this);
    m_table->setObjectName(QStringLiteral("masterListTable"));
    m_table->setAccessibleName(QStringLiteral("Master list"));
    m_table->setModel(m_model);
    new EmptyListHint(*m_table, tr("No items to list. Choose a project and click + in a quadrant's title bar to add one, "
                                   "or change the filter below."));
    // Has to follow setModel(), which gives the view a new selection model of its own. Sharing the
    // model's one keeps the table and the data source on the same selection.
    m_table->setSelectionModel(m_model->selectionModel());
    ItemCustomCell::Sources cellSources;
    cellSources.defaults = &defaults;
    m_cell = new ItemMainTableCellView(cellSources, this);
    // Items of a project whose contents are fetched on demand are not completed from here.
    m_cell->setCheckboxEnabled([this] {
        // With no project selected the check boxes stay enabled.
        const TODOList* project = mainWindow().getSelectedProject();
        return !(project && project->lazyFetch());
    });
    m_table->setItemDelegate(m_cell);
    // With avatars hidden, rows still draw their owner's avatar while the team features are on.
    CapManager(defaults).whenCollaborationChanges(m_table, [table = m_table] { table->viewport()->update(); });
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Only the edit key opens an editor through Qt's own triggers. Other ways in go through the
    // table class or editSelectedRow().
    m_table->setEditTriggers(QAbstractItemView::EditKeyPressed);
    m_table->setTabKeyNavigation(false);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    // The section must already exist, so this cannot move above setModel().
    m_table->horizontalHeader()->setSectionResizeMode(kMainColumn, QHeaderView::Stretch);
    FontTier::followRowHeight(*m_table, &defaults);
    layout->addWidget(m_table, 1);

    // Makes one slot for each kind of request. The clicked row is selected alone before the signal
    // goes out, because requests carrying -1 act on the selection. A click on the star in row 4
    // selects row 4 and emits FlipStar with -1; a click on its check box emits ToggleCompletion
    // with 4.
    const auto request = [this](QuadrantsView::ItemRequest what) {
        return [this, what](const QModelIndex& index) {
            selectRowAlone(index.row());
            Q_EMIT itemRequested(what, what == QuadrantsView::ItemRequest::ToggleCompletion ? index.row() : -1);
        };
    };
    connect(m_cell, &ItemMainTableCellView::moveDownOverStar, this, request(QuadrantsView::ItemRequest::FlipStar));
    connect(m_cell, &ItemMainTableCellView::moveDownOverImage, this, request(QuadrantsView::ItemRequest::ShowIcons));
    connect(m_cell, &ItemMainTableCellView::moveDownOverAvatar, this,
            request(QuadrantsView::ItemRequest::ShowCollaborators));
    // The factory is captured by value because it is a local of buildView(). The request goes out
    // before updateFilters(), so a directly connected receiver has changed the item by the time
    // the rows are filtered again.
    connect(m_cell, &ItemMainTableCellView::moveDownOverCheckbox, this, [this, request](const QModelIndex& index) {
        request(QuadrantsView::ItemRequest::ToggleCompletion)(index);
        // A completed item may no longer belong to the mode or pass the filter.
        updateFilters();
    });
}

QWidget* MasterListViewController::widget()
{
    return m_view;
}

ArrayController* MasterListViewController::itemsController()
{
    return m_dataSource;
}

// Goes by what the window says it is showing, not by the visibility of the widget.
bool MasterListViewController::isHidden() const
{
    return !mainWindow().isShowingMasterList();
}

// Takes over whatever changed while the list was hidden. The window must already report the master
// list as showing when it calls this, otherwise the closing updateViewMode() does nothing.
// Grouping, filter and order are set first so that the rows are built with them.
void MasterListViewController::viewShown()
{
    const bool group = mainWindow().services().defaults->boolValue(MasterListDataSource::kMasterGroupByProject);
    if (m_dataSource->groupByProject() != group)
        m_dataSource->setGroupByProject(group);
    const ItemFilter& filter = mainWindow().itemFilter();
    m_dataSource->setCustomFilterPredicate(filter.userFilterPredicate());
    m_dataSource->setCustomSortDescriptors(filter.sortDescriptors());
    updateViewMode();
}

// The corrected mode is what gets stored: 9 or -1 is replaced by AllQuadrants before the write.
// The data source is called even if the mode is unchanged, because updateFilters() and
// updateSortDescriptors() come through here to have the rows built anew.
void MasterListViewController::setViewMode(int mode)
{
    if (isHidden())
        return;
    if (mode < 0 || mode >= MasterListDataSource::kModeCount)
        mode = MasterListDataSource::AllQuadrants;
    if (m_optionsButton->currentIndex() != mode)
        m_optionsButton->setCurrentIndex(mode);
    mainWindow().services().defaults->setValue(kLastSelectedMasterListKey, mode);
    m_dataSource->setViewMode(mode);
}

void MasterListViewController::updateViewMode()
{
    if (!isHidden())
        setViewMode(int(mainWindow().services().defaults->integerValue(kLastSelectedMasterListKey)));
}

// The predicate is handed over even while the list is hidden; only applying the mode again waits
// for the next viewShown().
void MasterListViewController::updateFilters()
{
    m_dataSource->setCustomFilterPredicate(mainWindow().itemFilter().userFilterPredicate());
    updateViewMode();
}

void MasterListViewController::updateSortDescriptors()
{
    m_dataSource->setCustomSortDescriptors(mainWindow().itemFilter().sortDescriptors());
    updateViewMode();
}

// The comparisons end the round trip between box and default. setChecked() emits toggled, which
// writes the default, and a call coming back from that write finds the box already right.
void MasterListViewController::setGroupByProject(bool group)
{
    if (m_groupButton->isChecked() != group)
        m_groupButton->setChecked(group);
    // While hidden, the next showing takes it.
    if (m_dataSource->groupByProject() != group && !isHidden())
        m_dataSource->setGroupByProject(group);
}

// Heights belong to row numbers, not to objects, so the rows that were headers last time are reset
// before the new ones are set. If headers move from rows 0 and 4 to rows 0 and 3, row 4 returns to
// the default height and row 3 gets kGroupRowHeight.
void MasterListViewController::showRowHeights()
{
    QHeaderView* rows = m_table->verticalHeader();
    const int itemHeight = rows->defaultSectionSize();
    // The list may have become shorter, so remembered rows past its end are skipped.
    for (int row : std::as_const(m_groupRows))
        if (row < m_dataSource->count())
            rows->resizeSection(row, itemHeight);
    m_groupRows.clear();
    const ArrayController::Objects& arranged = m_dataSource->arrangedObjects();
    if (!m_dataSource->groupByProject())
        return;
    for (int row = 0; row < arranged.size(); ++row)
        if (MasterListDataSource::isProjectRow(arranged.at(row))) {
            rows->resizeSection(row, kGroupRowHeight);
            m_groupRows.append(row);
        }
}

// ---- Focus, selection and editing -----------------------------------------------------------------

void MasterListViewController::makeFirstResponder()
{
    // An existing selection is kept. Otherwise the first item row is selected, which is row 1 when
    // a header stands in row 0; a list without items is left with nothing selected.
    m_table->setFocus(Qt::OtherFocusReason);
    if (!m_dataSource->selectionIndexes().isEmpty())
        return;
    const ArrayController::Objects& rows = m_dataSource->arrangedObjects();
    for (int row = 0; row < rows.size(); ++row)
        if (!MasterListDataSource::isProjectRow(rows.at(row))) {
            m_dataSource->setSelectionIndex(row);
            return;
        }
}

// With rows 2 and 5 selected, a click in row 5 leaves only row 5. If the row is already the whole
// selection, it is not set again.
void MasterListViewController::selectRowAlone(int row)
{
    if (m_dataSource->selectionIndexes() != QList<int>{row})
        m_dataSource->setSelectionIndex(row);
}

// Does nothing without a selection or on a header row. The row is scrolled into view first so that
// the editor opens where it can be seen. This form of edit() is not bound to the table's edit
// triggers.
void MasterListViewController::editSelectedRow()
{
    const int row = m_dataSource->selectionIndex();
    if (row < 0 || MasterListDataSource::isProjectRow(m_dataSource->objectAt(row)))
        return;
    const QModelIndex index = m_model->index(row, kMainColumn);
    m_table->scrollTo(index);
    m_table->edit(index);
}

// Registers the selected items under the component name. titleEditingEnded() must follow, since it
// empties that entry again.
void MasterListViewController::titleEditingStarted()
{
    mainWindow().services().rest->setEditingObjects(m_dataSource->selectedObjects(), kEditComponent);
}

void MasterListViewController::titleEditingEnded()
{
    // The items are marked as edited while they are still registered, and only then is the entry
    // emptied. The items are read from the selection at this moment, not remembered from the start
    // of typing.
    QXRestManager& rest = *mainWindow().services().rest;
    rest.markAsEditedIfNeeded(m_dataSource->selectedObjects());
    rest.setEditingObjects({}, kEditComponent);
}

void MasterListViewController::openItemInProject(int row)
{
    auto* item = dynamic_cast<TODOItem*>(m_dataSource->objectAt(row));
    if (!item || !item->list())
        return;
    MainWindowController& window = mainWindow();
    window.showView(MainWindowController::ProjectView);
    window.selectProject(item->list(), false);
    window.selectItem(item);
}

// ---- E-mail -----------------------------------------------------------------------------------------

void MasterListViewController::emailItems()
{
    // The mail function is optional, and without it the command does nothing.
    if (m_services.emailItems)
        m_services.emailItems(ItemLists::selectedItems(*m_dataSource), QStringLiteral("MasterView"));
}

// Differs from emailItems() in taking the arranged rows, so it covers what the mode and filter let
// through, whatever is selected.
void MasterListViewController::emailAll()
{
    if (m_services.emailItems)
        m_services.emailItems(ItemLists::arrangedItems(*m_dataSource), QStringLiteral("MasterView"));
}
