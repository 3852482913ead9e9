#pragma once

#include "sync/SyncFixture.h"

#include "support/ManualScheduler.h"
#include "support/RecordedEvents.h"
#include "support/ScriptedAlertPresenter.h"

#include "model/TODOList.h"
#include "platform/UndoManager.h"
#include "platform/widgets/ArrayController.h"
#include "ui/item/AdvancedFilterViewController.h"
#include "ui/main/ItemAdder.h"
#include "ui/main/ItemClipboard.h"
#include "ui/main/ItemCommandHost.h"
#include "ui/main/ItemCommands.h"
#include "ui/main/ItemLists.h"
#include "ui/main/ManualSortingSuggestion.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <array>

// The main window as the item commands see it: the selected project's four quadrant lists (open
// and completed items of the quadrant, the item filter's predicate and order applied), the active
// quadrant, and a record of what the commands asked of the tables.
class WindowStandIn : public ItemCommandHost
{
public:
    explicit WindowStandIn(ItemFilter& filter) : m_filter(filter)
    {
        QObject::connect(&filter, &ItemFilter::filtersChanged, &m_lists[0], [this] { updateFilters(); });
        QObject::connect(&filter, &ItemFilter::sortDescriptorsChanged, &m_lists[0], [this] { updateFilters(); });
    }

    void showProject(TODOList* project)
    {
        project_ = project;
        for (ArrayController& list : m_lists)
            list.setFetchRequest(project->context(),
                                 FetchRequest(TODOItem::entityName(),
                                              Predicate::key(QStringLiteral("list")) == QVariant::fromValue<ManagedObject*>(project)));
        updateFilters();
    }

    void updateFilters()
    {
        for (int quadrant = 0; quadrant < 4; ++quadrant) {
            m_lists[quadrant].setSortDescriptors(m_filter.sortDescriptors());
            m_lists[quadrant].setFilterPredicate(Predicate::key(QStringLiteral("quadrant")) == quadrant
                                                 && Predicate::key(QStringLiteral("state")) != 2
                                                 && Predicate::key(QStringLiteral("state")) != 3
                                                 && m_filter.userFilterPredicate());
        }
    }

    ArrayController& list(int quadrant) { return m_lists[quadrant]; }
    // The names of the rows of a quadrant, top first, as the window shows them after a change.
    QStringList rows(int quadrant)
    {
        m_lists[quadrant].rearrangeObjects();
        QStringList names;
        for (const TODOItem* item : ItemLists::arrangedItems(m_lists[quadrant]))
            names.append(item->name());
        return names;
    }

    TODOList* selectedProject() const override { return project_; }
    int activeQuadrant() const override { return active; }
    ArrayController* controllerForQuadrant(int quadrant) const override
    {
        return quadrant >= 0 && quadrant < 4 ? const_cast<ArrayController*>(&m_lists[quadrant]) : nullptr;
    }
    ArrayController* controllerForSelection() const override { return controllerForQuadrant(active); }
    bool isShowingTotalView() const override { return showingTotalView; }
    void editTitle(int quadrant, int row) override
    {
        edited.append({quadrant, row});
        m_lists[quadrant].setSelectionIndex(row);
    }
    void selectRows(int quadrant, const QList<int>& rowsToSelect) override
    {
        active = quadrant;
        for (int other = 0; other < 4; ++other)
            if (other != quadrant)
                m_lists[other].clearSelection();
        m_lists[quadrant].setSelectionIndexes(rowsToSelect);
    }
    void scrollRowToVisible(ArrayController* list, int row) override { scrolled.append({list, row}); }
    bool selectItem(TODOItem* item) override
    {
        selectedItems.append(item);
        if (item->list() != project_)
            return false;
        m_lists[item->quadrant()].rearrangeObjects();
        const int row = m_lists[item->quadrant()].indexOf(item);
        if (row >= 0)
            selectRows(item->quadrant(), {row});
        return row >= 0;
    }
    void resetAllFilters() override
    {
        ++filterResets;
        m_filter.reset();
    }
    void showUndeleteWindow() override { ++undeleteWindows; }
    void setStatusBarMessage(const QString& message) override { statusMessages.append(message); }
    bool checkItemIsLinkable(TODOItem* item) override { return item->isValidUniID(); }

    int active = 0;
    bool showingTotalView = true;
    QList<QPair<int, int>> edited;
    QList<QPair<ArrayController*, int>> scrolled;
    QList<TODOItem*> selectedItems;
    int filterResets = 0;
    int undeleteWindows = 0;
    QStringList statusMessages;

private:
    ItemFilter& m_filter;
    std::array<ArrayController, 4> m_lists;
    TODOList* project_ = nullptr;
};

// The item commands on a store, a REST client with its edit marking (signed in to the fake sync
// server, offline until a test goes online), the real item filter on defaults of its own,
// scripted alerts, a driven scheduler and clock, and one project shown in the window stand-in.
class ItemCommandsFixture : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        defaults = std::make_unique<UserDefaults>(folder.file(QStringLiteral("defaults.ini")));
        alerts = std::make_unique<ScriptedAlertPresenter>(defaults.get());
        AdvancedFilterViewController::Services filterServices;
        filterServices.defaults = defaults.get();
        filterServices.context = context;
        filterServices.scheduler = &scheduler;
        filterServices.clock = &Clock::system(); // items are made at the real time
        filterServices.alerts = alerts.get();
        filterServices.signedInUser = [] { return std::optional<User>(); };
        filterServices.collaborators = [](std::function<void(const QList<User>&)>) { return QList<User>(); };
        filter = std::make_unique<AdvancedFilterViewController>(filterServices);
        window = std::make_unique<WindowStandIn>(*filter);

        project = addProject(QStringLiteral("Home"));
        window->showProject(project);

        services.host = window.get();
        services.document = document.get();
        services.rest = rest.get();
        services.filter = filter.get();
        services.defaults = defaults.get();
        services.alerts = alerts.get();
        services.scheduler = &scheduler;
        services.clock = &Clock::system();
        suggestion = std::make_unique<ManualSortingSuggestion>(*defaults, *alerts, scheduler);
        adder = std::make_unique<ItemAdder>(services, *suggestion);
        commands = std::make_unique<ItemCommands>(services, *suggestion);
        clipboard = std::make_unique<ItemClipboard>(services, *commands);
        settle();
        undo()->removeAllActions();
    }

    void TearDown() override
    {
        clipboard.reset();
        commands.reset();
        adder.reset();
        suggestion.reset();
        window.reset();
        filter.reset();
        SyncFixture::TearDown();
    }

    UndoManager* undo() const { return context->undoManager(); }
    // The end of a turn of the event loop: the store announces its changes and ends the undo step.
    void settle() { context->processPendingChanges(); }

    // A synced item of the shown project (or another), as a merge leaves it: nothing to send.
    TODOItem* syncedItem(const QString& name, int quadrant, int index, TODOList* in = nullptr)
    {
        TODOItem* item = nullptr;
        rest->processPendingChangesDisablingRegistrationWithBlock([&] {
            item = document->newItemForProject(in ? in : project, name, quadrant, index);
            item->setState(0);
            item->setServerID(nextServerID++);
            item->setVersionID(1);
        });
        window->list(quadrant).rearrangeObjects();
        return item;
    }

    void setManualOrder(bool manual) { defaults->setValue(ItemFilter::kItemSortingState, manual ? 0 : 5); }

    // Runs the commands' deferred steps due within `ms`.
    void passMilliseconds(int ms) { scheduler.advance(std::chrono::milliseconds(ms)); }

    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<ScriptedAlertPresenter> alerts;
    ManualScheduler scheduler;
    std::unique_ptr<AdvancedFilterViewController> filter;
    std::unique_ptr<WindowStandIn> window;
    TODOList* project = nullptr;
    ItemCommandServices services;
    std::unique_ptr<ManualSortingSuggestion> suggestion;
    std::unique_ptr<ItemAdder> adder;
    std::unique_ptr<ItemCommands> commands;
    std::unique_ptr<ItemClipboard> clipboard;
    qint64 nextServerID = 9001;
};
