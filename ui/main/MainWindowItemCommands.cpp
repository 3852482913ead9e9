/*
 * Builds the objects that carry out item commands and stands between them and the window, passing
 * calls in both directions. Requests from the quadrant tables come in through carryOut() and
 * titleEditingEnded() and go down to the adder or the commands. The host overrides answer the way
 * back up, forwarding to the window or its quadrants view, so the command objects need not call
 * the window directly for these things. The shared link is m_services, which names this object as
 * host and is passed to the adder, the commands and the clipboard.
 */
#include "ui/main/MainWindowItemCommands.h"

#include "platform/Clock.h"
#include "ui/main/ItemAdder.h"
#include "ui/main/ItemClipboard.h"
#include "ui/main/ItemCommands.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/ManualSortingSuggestion.h"

MainWindowItemCommands::MainWindowItemCommands(MainWindowController& window) : QObject(&window), m_window(window)
{
    const MainWindowController::Services& services = window.services();
    m_services.host = this;
    m_services.document = services.document;
    m_services.rest = services.rest;
    // Takes the address of the window's filter, so the window must have its filter before it makes
    // this object.
    m_services.filter = &window.itemFilter();
    m_services.defaults = services.defaults;
    m_services.alerts = services.alerts;
    m_services.scheduler = services.scheduler;
    m_services.clock = &Clock::system();
    m_services.window = &window;
    // The order matters: m_services is filled in by now, the suggestion is dereferenced for the
    // adder and the commands, and the commands for the clipboard. Defaults, alerts and scheduler
    // are dereferenced here too, so they must not be null.
    m_suggestion = new ManualSortingSuggestion(*services.defaults, *services.alerts, *services.scheduler, this);
    m_adder = new ItemAdder(m_services, *m_suggestion, this);
    m_commands = new ItemCommands(m_services, *m_suggestion, this);
    m_clipboard = new ItemClipboard(m_services, *m_commands, this);
}

MainWindowItemCommands::~MainWindowItemCommands() = default;

void MainWindowItemCommands::carryOut(QuadrantsView::ItemRequest request, int quadrant, int row)
{
    using Request = QuadrantsView::ItemRequest;
    // Only ToggleCompletion uses the row, because it acts on the clicked item; deleting and
    // starring work on the selection and ignore both numbers.
    switch (request) {
    case Request::AddItem:
        m_adder->addTODOItemToQuadrant(quadrant);
        break;
    case Request::ToggleCompletion:
        m_commands->markClickedItemAsDone(controllerForQuadrant(quadrant), row);
        break;
    case Request::DeleteSelectedItems:
        m_commands->markSelectedItemsAsDeleted();
        break;
    case Request::FlipStar:
        m_commands->flipStarForSelectedItems();
        break;
    case Request::ShowCollaborators:
        m_window.showCollaborators(m_window.quadrantsView().widget());
        break;
    case Request::ShowIcons:
    case Request::OpenLink:
        // The item panel's icon picker and the link routing answer these.
        break;
    }
}

void MainWindowItemCommands::titleEditingEnded(int quadrant, bool byReturn)
{
    m_adder->editingItemDidEnd(controllerForQuadrant(quadrant),
                               byReturn ? ItemAdder::EditingEnd::Return : ItemAdder::EditingEnd::Other);
}

TODOList* MainWindowItemCommands::selectedProject() const
{
    return m_window.getSelectedProject();
}

int MainWindowItemCommands::activeQuadrant() const
{
    const int quadrant = m_window.activeQuadrant();
    // The window can still hold a quadrant number while another view is showing. With quadrant 2
    // remembered but the quadrants hidden the answer is -1, as it is for a number outside 0 to 3.
    return m_window.isShowingQuadrants() && quadrant >= 0 && quadrant <= 3 ? quadrant : -1;
}

ArrayController* MainWindowItemCommands::controllerForQuadrant(int quadrant) const
{
    return m_window.controllerForQuadrant(quadrant);
}

ArrayController* MainWindowItemCommands::controllerForSelection() const
{
    return m_window.controllerForSelection();
}

bool MainWindowItemCommands::isShowingTotalView() const
{
    return m_window.isShowingTotalView();
}

void MainWindowItemCommands::editTitle(int quadrant, int row)
{
    m_window.quadrantsView().editTitle(quadrant, row);
}

void MainWindowItemCommands::selectRows(int quadrant, const QList<int>& rows)
{
    m_window.enableQuadrant(quadrant, rows, false);
}

void MainWindowItemCommands::scrollRowToVisible(ArrayController* list, int row)
{
    // The commands know a list by its controller, while the view wants a quadrant number. A
    // negative number means the list belongs to no quadrant, and the request is dropped.
    if (const int quadrant = m_window.quadrantForController(list); quadrant >= 0)
        m_window.quadrantsView().scrollRowToVisible(quadrant, row);
}

bool MainWindowItemCommands::selectItem(TODOItem* item)
{
    return m_window.selectItem(item);
}

void MainWindowItemCommands::resetAllFilters()
{
    m_window.resetAllFilters();
}

void MainWindowItemCommands::showUndeleteWindow()
{
    m_window.quadrantsView().showUndeleteWindow();
}

void MainWindowItemCommands::setStatusBarMessage(const QString& message)
{
    m_window.setStatusBarMessage(message);
}

bool MainWindowItemCommands::checkItemIsLinkable(TODOItem* item)
{
    return m_window.checkItemIsLinkable(item);
}
