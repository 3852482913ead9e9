#pragma once

#include "ui/main/CalendarSync.h"
#include "ui/main/CentreView.h"
#include "ui/main/FeedPanel.h"
#include "ui/main/ItemFilter.h"
#include "ui/main/ItemPanel.h"
#include "ui/main/MainWindowParts.h"
#include "ui/main/QuadrantsView.h"
#include "ui/main/SharingRequestsPanel.h"

#include <QPointer>

class ArrayController;
class ArrayTableModel;
class MainWindowController;
class MyDocument;
class QLabel;
class QListView;

// Stand-ins for the window's parts that a test of the window leaves out: each shows what is true
// (the selected project's name) or says that the view is not there, and does nothing else. Tests
// derive from them to record what the window asks of a part.

// The parts with a stand-in for every part the test gives no factory for (the project list and the
// inspector excepted: the test hands in its own or the program's).
MainWindowParts withStandIns(MainWindowParts parts);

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

class FeedStandIn : public FeedPanel
{
    Q_OBJECT
public:
    using FeedPanel::FeedPanel;
    ~FeedStandIn() override;
    QWidget* widget() override;
    void showFeed(int mode) override { Q_UNUSED(mode); }
    void setProject(TODOList* project) override { Q_UNUSED(project); }
    void print() override {}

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
