#pragma once

#include "ui/main/CalendarSync.h"
#include "ui/main/CentreView.h"
#include "ui/main/FeedPanel.h"
#include "ui/main/ItemFilter.h"
#include "ui/main/ItemPanel.h"
#include "ui/main/ProjectInspector.h"
#include "ui/main/ProjectListView.h"
#include "ui/main/QuadrantsView.h"
#include "ui/main/SharingRequestsPanel.h"

#include <QPointer>

class ArrayController;
class ArrayTableModel;
class MainWindowController;
class MyDocument;
class QLabel;
class QListView;

// Stand-ins for the window's parts whose own folders are not built yet. Each shows what is true
// (the live projects, the selected project's name) or says that the view is not available; none
// shows made-up data. The shell replaces them through MainWindowParts as the real parts arrive.

// The live projects by name, in their manual order, with one selection. A click or an arrow key
// shows the project view; Right moves on to the centre, and Up on the first row or Down on the
// last to the choices above the list.
class ProjectListStandIn : public ProjectListView
{
    Q_OBJECT
public:
    // `window` gets the list's requests for views and focus; none in tests of the list alone.
    ProjectListStandIn(MyDocument& document, MainWindowController* window = nullptr, QObject* parent = nullptr);
    ~ProjectListStandIn() override;

    QWidget* widget() override;
    void fetch() override;
    qint64 numProjects() const override;
    QList<TODOList*> allProjects() const override;
    TODOList* selectedProject() const override;
    qint64 selectProject(TODOList* project) override;
    void deselectAll() override;
    void makeFirstResponder() override;
    void markProject(TODOList* project, int state) override;
    TODOList* addNewProject(const QString& name) override;
    void rearrange() override;
    void loadInitialSelectedTags() override {}
    void saveInitialSelectedTags() override {}
    void filterAnyTags(const QList<ListTag*>& tags) override { Q_UNUSED(tags); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void selectFirstWhenNone();
    void scrollToSelection();

    MyDocument& m_document;
    MainWindowController* m_window;
    ArrayController* m_projects;
    ArrayTableModel* m_model;
    QPointer<QListView> m_view;
};

// A title and a line saying the view is not available yet.
class CentreViewStandIn : public QuadrantsView
{
    Q_OBJECT
public:
    // `title` empty: the view names the selected project.
    CentreViewStandIn(const QString& title, const QString& objectName, QObject* parent = nullptr);
    ~CentreViewStandIn() override;
    QWidget* widget() override;
    void setProject(TODOList* project) override;
    ArrayController* controllerForQuadrant(int quadrant) override
    {
        Q_UNUSED(quadrant);
        return nullptr;
    }
    void focusQuadrant(int quadrant) override;
    void scrollRowToVisible(int quadrant, int row) override
    {
        Q_UNUSED(quadrant);
        Q_UNUSED(row);
    }
    void moveCentreHandleTo(double x, double y) override
    {
        Q_UNUSED(x);
        Q_UNUSED(y);
    }

private:
    QString m_title;
    QPointer<QWidget> m_widget;
    QLabel* m_titleLabel = nullptr;
};

class ItemPanelStandIn : public ItemPanel
{
    Q_OBJECT
public:
    using ItemPanel::ItemPanel;
    ~ItemPanelStandIn() override;
    QWidget* widget() override;
    void setRepresentedController(ArrayController* controller) override { Q_UNUSED(controller); }

private:
    QPointer<QWidget> m_widget;
};

// Names the selected project.
class ProjectInspectorStandIn : public ProjectInspector
{
    Q_OBJECT
public:
    using ProjectInspector::ProjectInspector;
    ~ProjectInspectorStandIn() override;
    QWidget* widget() override;
    void setProject(TODOList* project) override;

private:
    QPointer<QLabel> m_name;
};

class FeedStandIn : public FeedPanel
{
    Q_OBJECT
public:
    using FeedPanel::FeedPanel;
    ~FeedStandIn() override;
    QWidget* widget() override;
    void showFeed(int mode) override { Q_UNUSED(mode); }
    void setProject(TODOList* project) override { Q_UNUSED(project); }

private:
    QPointer<QWidget> m_widget;
};

// No invitations are loaded yet.
class SharingRequestsStandIn : public SharingRequestsPanel
{
    Q_OBJECT
public:
    using SharingRequestsPanel::SharingRequestsPanel;
    int pendingCount() const override { return 0; }
    void showPendingRequests(QWidget* anchor, bool reportOnlyIfNew, bool reportIfEmpty) override;
    void acceptRequestWithIdentifier(qint64 identifier) override { Q_UNUSED(identifier); }
};

// Lets every item through in the manual order.
class ItemFilterStandIn : public ItemFilter
{
    Q_OBJECT
public:
    using ItemFilter::ItemFilter;
    Predicate userFilterPredicate() const override { return {}; }
    bool isFiltering() const override { return false; }
    QList<SortDescriptor> sortDescriptors() const override;
    bool sortModeIsManual() const override { return true; }
    void reset() override {}
    void updateFilters() override { Q_EMIT filtersChanged(); }
    void setSelectedTags(const QList<ItemTag*>&) override {}
    void updateDelegatedTo(const std::optional<User>&) override {}
    void setSearchField(QLineEdit* field) override { m_searchField = field; }
    QLineEdit* searchField() const override { return m_searchField; }
    void showIn(QWidget*) override {}
    void hide(QWidget*) override {}
    void setUpSortWithPopUpButton(QComboBox*) override {}
    void unsetSortWithPopUpButton(QComboBox*) override {}
    void setUpItemFilterWithPopUpButton(QComboBox*) override {}
    void unsetItemFilterWithPopUpButton(QComboBox*) override {}
    void setUpItemInFilterWithPopUpButton(QComboBox*) override {}
    void unsetItemInFilterWithPopUpButton(QComboBox*) override {}
    void setUpTimeFilterWithPopUpButton(QComboBox*) override {}
    void unsetTimeFilterWithPopUpButton(QComboBox*) override {}
    void setQuickDelegatedToPopUpButton(QComboBox*) override {}
    void showAdvancedFilterQuickMenu(QWidget*) override {}
    void showInFilterQuickMenu(QWidget*) override {}
    void showSortQuickMenu(QWidget*) override {}

private:
    QLineEdit* m_searchField = nullptr;
};

class CalendarSyncStandIn : public CalendarSync
{
    Q_OBJECT
public:
    using CalendarSync::CalendarSync;
    void startObservingCalendarNotifications() override {}
    QString unavailableReason() const override
    {
        return QStringLiteral("This copy of Quexel was started without calendar sync.");
    }
};
