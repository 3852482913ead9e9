#pragma once

#include "platform/widgets/Popover.h"
#include "ui/item/ItemInfoViewController.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class ArrayController;
class IKBViewController;
class ItemTagController;
class ObjectContext;
class QWidget;
class QXRestManager;
class SelectionBinding;

// The item panel's popovers besides the shared one of its round buttons: the item information (made
// anew each time it is shown and dropped when it closes), the icon picker (an icon chosen goes into
// every selected item) and the tag picker (its ticks show in the tag field while it is open).
class ItemPanelPopovers : public QObject
{
    Q_OBJECT
public:
    ItemPanelPopovers(QXRestManager& rest, ObjectContext* mainContext, QWidget* panel);

    void setRepresentedObject(ArrayController* controller);

    void itemInfo(QWidget* sender);
    void showImagesWindow(QWidget* sender);
    // The tag picker's view and the tag field its ticks go to.
    void setTagSelector(QWidget* tagSelector, ItemTagController* itemTagController);
    // Opens the tag picker, or closes it when it is open.
    void showTagSelectionPopOver(QWidget* sender);
    // The tag picker's ticks, shown in the tag field.
    void drawTags(const QStringList& names);

    Popover* itemInfoPopover() const { return m_itemInfoPopover; }
    ItemInfoViewController* itemInfoViewController() const { return m_itemInfoViewController; }
    Popover* ikbPopover() const { return m_ikbPopover; }
    IKBViewController* ikbViewController() const { return m_ikbViewController; }
    Popover* tagsPopover() const { return m_tagsPopover; }

Q_SIGNALS:
    // An icon was chosen: the title area may need another layout.
    void iconChanged();

private:
    void iconChosen(const QString& name);

    QXRestManager& m_rest;
    QWidget* m_panel;
    SelectionBinding* m_selection = nullptr;
    QPointer<Popover> m_itemInfoPopover;
    QPointer<ItemInfoViewController> m_itemInfoViewController;
    Popover* m_ikbPopover = nullptr;
    IKBViewController* m_ikbViewController = nullptr;
    QPointer<Popover> m_tagsPopover;
    QWidget* m_tagSelector = nullptr;
    ItemTagController* m_itemTagController = nullptr;
};
