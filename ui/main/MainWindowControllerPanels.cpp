// The split view and its panels: minimum widths, the share-out of a new width, the panel toggles
// and the feeds, the open-projects button, the stored fractions and flags, and the set-up of the
// centre's lists.
#include "ui/main/MainWindowController.h"

#include "model/OnboardingAnnouncement.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/Analytics.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/ArrayController.h"
#include "platform/widgets/ValueTransformerRegistry.h"
#include "ui/main/FeedPanel.h"
#include "ui/main/ItemFilter.h"
#include "ui/main/ItemPanel.h"
#include "ui/main/NavigationController.h"
#include "ui/main/ProjectInspector.h"
#include "ui/main/MainSplitView.h"
#include "ui/main/QuadrantsView.h"

#include <QAction>
#include <QLayout>
#include <QStackedLayout>
#include <QToolButton>
#include <QVariantAnimation>

#include <cmath>

namespace {

// Sets the widths of the split view's four panes at start-up, on a resize and when a panel is
// toggled. The rules below are copied into two maps, which the share-out callback reads to spread
// a change of width. A toggle sets the widths first and then takes the stored flag from what the
// split view reports, so the two agree. configurePanelsButton has to run before any toggle,
// because the window's growth is worked out from those maps. The rest slides the open-projects
// button, switches feeds, and sets up lists and add-menu titles.
struct PaneRule
{
    double minimum;
    int priority; // 0 is served first
    bool collapsible;
};

// Project panel, centre, detail panel, feed panel.
constexpr PaneRule kPaneRules[MainWindowController::kPaneCount] = {
    {175, 2, true},
    {300, 0, false},
    {250, 1, true},
    {225, 3, true},
};

// At this centre width or below, opening the detail or feed panel first shrinks the projects panel
// to its minimum.
constexpr double kMainViewNarrow = 550;
constexpr int kOpenProjectsButtonAnimationMs = 1000;

void recordShowFeed(const char* mode)
{
    Analytics::recordEvent(QStringLiteral("Show Feed"), {{QStringLiteral("Mode"), QString::fromLatin1(mode)},
                                                         {QStringLiteral("Origin"), QStringLiteral("FeedViewController Menu")}});
}

} // namespace

// Growth goes whole to the first open pane in priority order; a loss takes each pane down to its
// minimum and passes the rest on. With widths 200, 400, 300, 225, minimums 175, 300, 250, 225 and
// a change of -180, the centre gives 100, the detail panel 50 and the projects panel 25. The feed
// has nothing to give, so -5 is reported as unabsorbed.
QList<double> MainWindowController::shareOutWidth(const QList<double>& widths, const QList<bool>& collapsed,
                                                  const QList<double>& minimums, const QList<int>& panesByPriority,
                                                  double delta, double* unabsorbed)
{
    QList<double> result = widths;
    for (int index : panesByPriority) {
        // A priority without a pane arrives as -1 and is skipped; a collapsed pane stays as it is,
        // so growth never opens one.
        if (index < 0 || index >= result.size() || collapsed.value(index))
            continue;
        const double width = result.at(index);
        const double minimum = minimums.value(index);
        // Once delta is 0 the later panes keep their widths, as neither branch changes anything.
        if (delta > 0 || width + delta >= minimum) {
            result[index] = width + delta;
            delta = 0;
        } else if (delta < 0) {
            // A pane already under its minimum is raised to it, and the loss grows to match: width
            // 200, minimum 250 and delta -10 leave -60 for the next pane.
            result[index] = minimum;
            delta += width - minimum;
        }
    }
    if (unabsorbed)
        *unabsorbed = delta;
    return result;
}

void MainWindowController::setMinimumLength(double width, int paneIndex)
{
    m_lengthsByViewIndex.insert(paneIndex, width);
}

void MainWindowController::setPriority(int priority, int paneIndex)
{
    // Keyed by priority, so each pane needs its own: a second pane with the same number would
    // replace the first and drop out of the share-out.
    m_viewIndicesByPriority.insert(priority, paneIndex);
}

// Applies the pane rules, connects the split view, restores the stored widths and finally brings
// the panels into line with the stored flags. The flags come last because comparing them needs the
// restored widths.
void MainWindowController::configurePanelsButton()
{
    for (int index = 0; index < kPaneCount; ++index) {
        setPriority(kPaneRules[index].priority, index);
        setMinimumLength(kPaneRules[index].minimum, index);
        QWidget* pane = m_splitView->widget(index);
        pane->setMinimumWidth(int(kPaneRules[index].minimum));
        m_splitView->setCollapsible(index, kPaneRules[index].collapsible);
    }
    m_splitView->setShareOut([this](const QList<int>& oldWidths, int oldWidth) {
        QList<double> widths;
        QList<bool> collapsed;
        QList<double> minimums;
        for (int index = 0; index < oldWidths.size(); ++index) {
            widths.append(oldWidths.at(index));
            // A width of 0 is how a collapsed pane shows itself in the old widths.
            collapsed.append(oldWidths.at(index) == 0);
            minimums.append(m_lengthsByViewIndex.value(index));
        }
        QList<int> byPriority;
        for (int priority = 0; priority < kPaneCount; ++priority)
            byPriority.append(m_viewIndicesByPriority.value(priority, -1));
        double unabsorbed = 0;
        QList<double> shared =
            shareOutWidth(widths, collapsed, minimums, byPriority, m_splitView->width() - oldWidth, &unabsorbed);
        // Width no panel could give up takes a shown feed panel away.
        const bool collapseFeed = std::abs(unabsorbed) > 0.5 && isShowingFeed() && !collapsed.value(FeedPane);
        QList<int> result;
        for (double width : shared)
            result.append(int(std::lround(width)));
        // The centre takes over the feed's whole width, so the sum stays as shared out: centre 300
        // and feed 225 become 525 and 0.
        if (collapseFeed) {
            result[CentrePane] += result.at(FeedPane);
            result[FeedPane] = 0;
            Analytics::recordEvent(QStringLiteral("Toggle Feed Panel"));
        }
        return result;
    });
    connect(m_splitView, &MainSplitView::panesResized, this, [this] {
        // While the first widths are being set, saving would overwrite the stored fractions, and
        // updating the flags would lose what the comparisons at the end of this method need.
        if (m_applyingLayout)
            return;
        saveSplitWidths();
        updateSplitViewState();
    });
    // Divider 0 lies between projects and centre, 1 between centre and detail, 2 between detail
    // and feed.
    connect(m_splitView, &MainSplitView::collapseRequested, this, [this](int divider) {
        // The panel beside the divider, never the centre.
        switch (divider) {
        case 0: toggleProjectsPanel(); break;
        case 1: toggleShowDetail(); break;
        default: toggleFeed(); break;
        }
    });

    // The panes need their real width before the stored fractions can be applied.
    m_applyingLayout = true;
    // The outer layout is activated before the inner one, since the content view's size follows
    // from the window's.
    if (QLayout* windowLayout = layout())
        windowLayout->activate();
    m_contentView->layout()->activate();
    const QList<double> fractions = [this] {
        QList<double> values;
        for (const QVariant& value : m_services.defaults->value(kPercentagesViewsOfSplitViews).toList())
            values.append(value.toDouble());
        return values;
    }();
    // Stored fractions count only when there is one for each pane; an empty list or one of another
    // length leads to the defaults. A fraction of 0.25 in a split view 1200 wide gives 300.
    if (fractions.size() == m_splitView->count()) {
        QList<int> widths;
        for (double fraction : fractions)
            widths.append(int(std::lround(fraction * m_splitView->width())));
        m_splitView->setPaneWidths(widths);
    } else {
        // Before any fractions are stored: every panel open at its minimum, the centre takes the rest.
        QList<int> widths;
        // Four panes have three handles between them. At a width of 1200 with handles of 1, the
        // centre gets 1200 - 3 - 175 - 250 - 225 = 547.
        int rest = m_splitView->width() - (kPaneCount - 1) * m_splitView->handleWidth();
        for (int index = 0; index < kPaneCount; ++index)
            if (index != CentrePane) {
                widths.append(int(kPaneRules[index].minimum));
                rest -= widths.last();
            } else {
                widths.append(0);
            }
        // In a narrow window the rest can fall below the centre's minimum or even below zero, so
        // the minimum wins.
        widths[CentrePane] = std::max(rest, int(kPaneRules[CentrePane].minimum));
        m_splitView->setPaneWidths(widths);
    }
    // Cleared before the toggles, so that any panesResized they cause is saved as usual.
    m_applyingLayout = false;
    // Shown and collapsed being equal means that flag and pane disagree, and one toggle brings the
    // pane to the stored state. The same test serves the other two panels.
    if (isShowingProjects() == isPaneCollapsed(ProjectsPane))
        toggleProjectsPanel();
    if (isShowingDetail() == isPaneCollapsed(DetailPane))
        toggleShowDetail();
    if (isShowingFeed() == isPaneCollapsed(FeedPane))
        toggleFeed();
    updateSplitViewState();
}

bool MainWindowController::isPaneCollapsed(int paneIndex) const
{
    return m_splitView->isCollapsed(paneIndex);
}

double MainWindowController::paneWidth(int paneIndex) const
{
    return m_splitView->paneWidths().value(paneIndex);
}

// Widens the window if the panes that will be open after the toggle need more room; it never
// narrows it. It must run before the widths change, because it counts the given pane in the
// opposite of its present state. Opening the feed beside three open panes needs 175 + 300 + 250 +
// 225 + 5 = 955, so a window 900 wide grows to 955.
void MainWindowController::adjustWindowSizeTogglingViewWithIndex(int paneIndex)
{
    double needed = 0;
    for (int index = 0; index < m_splitView->count(); ++index) {
        const bool collapsed = index == paneIndex ? !isPaneCollapsed(index) : isPaneCollapsed(index);
        if (!collapsed)
            needed += m_lengthsByViewIndex.value(index);
    }
    needed += m_splitView->count() + 1;
    if (needed > width())
        resize(int(std::ceil(needed)), height());
}

void MainWindowController::adjustWindowSizeMainView()
{
    if (isPaneCollapsed(ProjectsPane) || paneWidth(CentrePane) > kMainViewNarrow)
        return;
    QList<int> widths = m_splitView->paneWidths();
    // The projects width is read here before the next line overwrites it, which keeps the total:
    // projects 240 and centre 500 become 175 and 565.
    widths[CentrePane] += widths.at(ProjectsPane) - int(kPaneRules[ProjectsPane].minimum);
    widths[ProjectsPane] = int(kPaneRules[ProjectsPane].minimum);
    m_splitView->setPaneWidths(widths);
}

// The centre takes what the three panels leave.
void MainWindowController::setPaneWidths(int projects, int detail, int feed)
{
    // The total is taken from the panes as they are now, so the centre gains or loses just what
    // the other three change by.
    QList<int> widths = m_splitView->paneWidths();
    int total = 0;
    for (int width : widths)
        total += width;
    widths[ProjectsPane] = projects;
    widths[DetailPane] = detail;
    widths[FeedPane] = feed;
    widths[CentrePane] = total - projects - detail - feed;
    m_splitView->setPaneWidths(widths);
}

void MainWindowController::toggleProjectsPanel()
{
    adjustWindowSizeTogglingViewWithIndex(ProjectsPane);
    // Read before the widths are set, as that reverses the answer. The flag is then taken from the
    // split view and not from this value, so it records what really happened.
    const bool opening = isPaneCollapsed(ProjectsPane);
    setPaneWidths(opening ? kOpenProjectsWidth : 0, int(paneWidth(DetailPane)), int(paneWidth(FeedPane)));
    setShowingProjects(!isPaneCollapsed(ProjectsPane));
    Analytics::recordEvent(QStringLiteral("Toggle Project Panel"));
}

void MainWindowController::toggleShowDetail()
{
    adjustWindowSizeTogglingViewWithIndex(DetailPane);
    const bool opening = isPaneCollapsed(DetailPane);
    // This may narrow the projects panel, so it has to come before that panel's width is read for
    // setPaneWidths.
    if (opening)
        adjustWindowSizeMainView();
    setPaneWidths(int(paneWidth(ProjectsPane)), opening ? kOpenDetailWidth : 0, int(paneWidth(FeedPane)));
    setShowingDetail(!isPaneCollapsed(DetailPane));
    Analytics::recordEvent(QStringLiteral("Toggle Detail Panel"));
}

// Opening or closing the feed leaves a closed detail panel closed and gives an open one its
// opening width.
void MainWindowController::toggleFeed()
{
    adjustWindowSizeTogglingViewWithIndex(FeedPane);
    const bool opening = isPaneCollapsed(FeedPane);
    if (opening)
        adjustWindowSizeMainView();
    const int detail = isPaneCollapsed(DetailPane) ? 0 : kOpenDetailWidth;
    setPaneWidths(int(paneWidth(ProjectsPane)), detail, opening ? kOpenFeedWidth : 0);
    setShowingFeed(!isPaneCollapsed(FeedPane));
    Analytics::recordEvent(QStringLiteral("Toggle Feed Panel"));
}

void MainWindowController::closeFeed()
{
    if (isShowingFeed())
        toggleFeed();
}

void MainWindowController::showTeamFeed()
{
    // toggleFeed would close an open feed, so it is called only when none is shown; an open panel
    // just changes its mode.
    if (!isShowingFeed())
        toggleFeed();
    showFeed(TeamFeed);
    recordShowFeed("Global Feed");
}

void MainWindowController::showProjectFeed()
{
    if (!isShowingFeed())
        toggleFeed();
    showFeed(ProjectFeed);
    recordShowFeed("Project Feed");
}

void MainWindowController::showFollowedItemsFeed()
{
    if (!isShowingFeed())
        toggleFeed();
    showFeed(FollowedItemsFeed);
    recordShowFeed("Followed Items");
}

void MainWindowController::showFeed(int mode)
{
    // The project is set for every mode and before the switch, so the feed shown next belongs to
    // the current selection.
    m_feed->setProject(getSelectedProject());
    m_feed->showFeed(mode);
    announceOnboardingStep(OnboardingStepID::kFeedShown, this);
}

// ---- The open-projects button -----------------------------------------------------------------------

void MainWindowController::showOpenProjectsButton()
{
    // The flag holds the wanted state, not the visible one, so repeated calls do not restart the
    // slide.
    if (m_openProjectsButtonShown)
        return;
    m_openProjectsButtonShown = true;
    m_openProjectsButton->show();
    m_openProjectsButton->raise();
    // The width is read after show(), because a child widget that was never given a size gets one
    // only when it is first shown.
    animateOpenProjectsButton(m_openProjectsButton->width(), false);
}

void MainWindowController::hideOpenProjectsButton()
{
    if (!m_openProjectsButtonShown)
        return;
    m_openProjectsButtonShown = false;
    // The button stays visible while it slides out and is hidden when the animation finishes.
    animateOpenProjectsButton(0, true);
}

// The button slides in from the centre's left edge and pushes the centre over by its width.
void MainWindowController::animateOpenProjectsButton(double to, bool removeWhenDone)
{
    // An animation stopped midway does not emit finished, so the interrupted slide neither jumps
    // to its end nor hides the button.
    if (m_openProjectsAnimation)
        m_openProjectsAnimation->stop();
    auto* animation = new QVariantAnimation(this);
    animation->setObjectName(QStringLiteral("openProjectsAnimation"));
    animation->setDuration(kOpenProjectsButtonAnimationMs);
    // Starting from the current offset lets a reversed slide go on from where the last one
    // stopped.
    animation->setStartValue(m_openProjectsOffset);
    animation->setEndValue(to);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_openProjectsOffset = value.toDouble();
        layoutMainView();
    });
    connect(animation, &QVariantAnimation::finished, this, [this, to, removeWhenDone] {
        m_openProjectsOffset = to;
        // The flag is looked at again in case the button has been asked for since the slide out
        // began.
        if (removeWhenDone && !m_openProjectsButtonShown)
            m_openProjectsButton->hide();
        layoutMainView();
    });
    m_openProjectsAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void MainWindowController::saveSplitWidths()
{
    const double total = m_splitView->width();
    // A split view without width has nothing worth storing, and dividing by zero is avoided.
    if (total <= 0)
        return;
    // Fractions of the full width, handles included, to match how configurePanelsButton multiplies
    // them back: 300 of 1200 is stored as 0.25.
    QVariantList fractions;
    for (int width : m_splitView->paneWidths())
        fractions.append(double(float(width / total)));
    m_services.defaults->setValue(kPercentagesViewsOfSplitViews, fractions);
}

void MainWindowController::updateSplitViewState()
{
    setShowingProjects(!isPaneCollapsed(ProjectsPane));
    setShowingDetail(!isPaneCollapsed(DetailPane));
    setShowingFeed(!isPaneCollapsed(FeedPane));
}

// The filter comes first because updateSortDescriptor ends by scrolling to the selected row, whose
// place depends on which rows are left.
void MainWindowController::configViews()
{
    updateFilters();
    updateSortDescriptor();
}

void MainWindowController::setQuadrantRowHeight(double height)
{
    m_quadrants->setRowHeight(height);
}

// The titles name the quadrant that has the focus, as the transformers of these menus read it.
void MainWindowController::updateAddMenus()
{
    // The base class is named explicitly so that the variant holds a ManagedObject pointer;
    // without it the variant would carry the type getSelectedProject returns.
    const QVariant project = QVariant::fromValue<ManagedObject*>(getSelectedProject());
    ValueTransformerRegistry& transformers = ValueTransformerRegistry::shared();
    const std::pair<QAction*, const char*> menus[] = {
        {m_addItemMenu, "AddItemToQuadrantMenuTitleValueTransformer"},
        {m_addFileMenu, "AddFileToQuadrantMenuTitleValueTransformer"},
        {m_addScreenshotMenu, "AddScreenshotToQuadrantMenuTitleValueTransformer"},
    };
    for (const auto& [menu, transformer] : menus)
        menu->setText(transformers.transformedValue(QLatin1String(transformer), project).toString());
}

void MainWindowController::showDetailViewForSelection()
{
    // The inspector shows exactly while no item of the active list is selected. The item panel
    // visits the item it shows once the selection has rested on it.
    m_detailLayout->setCurrentWidget(shownItem() ? itemPanel().widget() : m_projectInspector->widget());
}
