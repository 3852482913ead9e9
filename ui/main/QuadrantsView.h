#pragma once

#include "ui/main/CentreView.h"

class Predicate;
struct SortDescriptor;

// The selected project's four quadrant tables, the default view of the centre. The window sets
// each quadrant's filter and order on its item list and moves the keyboard focus between them.
class QuadrantsView : public CentreView
{
    Q_OBJECT
public:
    // What the tables ask of the window's item commands: a new item (a double click below the
    // rows), the completion of the clicked row (its check box), trashing the selected items (the
    // Delete key), and the row cell's star, picture and avatar, and an item's link.
    enum class ItemRequest {
        AddItem,
        ToggleCompletion,
        DeleteSelectedItems,
        FlipStar,
        ShowIcons,
        ShowCollaborators,
        OpenLink,
    };

    using CentreView::CentreView;

    // The item list of quadrant 0-3 (its arranged objects are the rows of that table); none for
    // other numbers.
    virtual ArrayController* controllerForQuadrant(int quadrant) = 0;
    // Gives quadrant 0-3's table the keyboard focus.
    virtual void focusQuadrant(int quadrant) = 0;
    // Scrolls quadrant 0-3's table so that the row is seen. The rows and their selection are the
    // quadrant's item list's (controllerForQuadrant): the window selects items there.
    virtual void scrollRowToVisible(int quadrant, int row) = 0;
    // Moves the centre handle, animated, to a point given as fractions of the width from the left and
    // of the height from the bottom, and keeps it as the selected project's.
    virtual void moveCentreHandleTo(double x, double y) = 0;
    // Lays the four tables out anew for the container's current size.
    virtual void layoutQuadrants() {}
    // The row height of all four tables, in points.
    virtual void setRowHeight(double height) { Q_UNUSED(height); }
    // Quadrant 0-3's table selects the row alone, scrolls to it and opens its title for typing.
    virtual void editTitle(int quadrant, int row) { Q_UNUSED(quadrant); Q_UNUSED(row); }
    // Quadrant 0-3's table scrolls to its selected row and opens its title for typing, the
    // selection left as it is; nothing without a selected row.
    virtual void editSelectedRow(int quadrant) { Q_UNUSED(quadrant); }
    // The sheet that brings back the selected project's trashed and deleted items.
    virtual void showUndeleteWindow() {}
    // Lets the user draw an area of the screen, whose picture becomes an item of quadrant 0-3.
    virtual void captureSelectionFromScreen(int quadrant) { Q_UNUSED(quadrant); }
    // Lets the user choose files, each of which becomes an item of quadrant 0-3.
    virtual void uploadFiles(int quadrant) { Q_UNUSED(quadrant); }

Q_SIGNALS:
    // `row` is the row the request is about (the clicked check box's), -1 when it is about the
    // quadrant's selection or none.
    void itemRequested(QuadrantsView::ItemRequest request, int quadrant, int row);
    // The typing of a row's title in quadrant 0-3 ended, with Return or otherwise.
    void titleEditingEnded(int quadrant, bool byReturn);
};
