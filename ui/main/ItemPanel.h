#pragma once

#include <QObject>

class ArrayController;
class QWidget;

// The detail panel's item editor. It edits the selected items of the list it represents (a
// quadrant's, the inbox's or the master list's); the window points it at the active list.
class ItemPanel : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QWidget* widget() = 0;
    // None: no list is active and the panel shows nothing.
    virtual void setRepresentedController(ArrayController* controller) = 0;
    // Opens the menu of every collaborator at `anchor`, to assign the selected items.
    virtual void showMenuWithAllCollaborators(QWidget* anchor) { Q_UNUSED(anchor); }
};
