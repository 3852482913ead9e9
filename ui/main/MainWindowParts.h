#pragma once

#include <QString>

#include <functional>

class CalendarSync;
class CentreView;
class FeedPanel;
class ItemFilter;
class ItemPanel;
class MainWindowController;
class ProjectInspector;
class ProjectListView;
class QuadrantsView;
class SharingRequestsPanel;

// The slots of the window's centre: one per centre view (`viewType` 0-4) and one per mode of the
// project view (`viewType` 5 with `totalViewType` 0-3).
enum class CentreSlot {
    Inbox,
    MasterList,
    Reports,
    GlobalGantt,
    GlobalCalendar,
    ProjectQuadrants,
    ProjectGantt,
    ProjectCalendar,
    ProjectAnalytics,
};
inline constexpr int kCentreSlotCount = 9;

// The parts of the main window that live in higher folders (project list, quadrants, item panel,
// feed, filter, embedded pages...) or are still to come. The composition root (the shell) fills in
// a factory per part; the window makes each part when its start asks for it (the item panel and the
// centre's views besides the quadrants at their first use), parents it to itself and places its
// widget. Every part must have one (the window stops at once without it). Factories receive the
// window, through which a part reaches the document, the selection and the other parts.
struct MainWindowParts
{
    template <class Part> using Factory = std::function<Part*(MainWindowController& window)>;

    // Parts of the window's layout.
    Factory<ProjectListView> projectList;
    Factory<ItemPanel> itemPanel;
    Factory<ProjectInspector> projectInspector;
    Factory<FeedPanel> feed;
    Factory<SharingRequestsPanel> sharingRequests;
    Factory<ItemFilter> itemFilter;
    Factory<QuadrantsView> quadrants;
    // The other centre slots: inbox, master list, reports and the embedded pages.
    std::function<CentreView*(MainWindowController& window, CentreSlot slot)> centreView;

    // Parts the window's start makes, in its order: the sign-in sheet (which reports the outcome
    // of full syncs back to the window), the menu commands of the centre's views (in the menus from
    // the start, though each view is made at its first use), then the calendar coupling.
    std::function<void(MainWindowController& window)> makeSyncSheet;
    std::function<void(MainWindowController& window)> addCentreViewCommands;
    Factory<CalendarSync> calendarSync;
};
