/*
 * Runs the icon picker, item information and tag picker popovers against one shared selection.
 * setRepresentedObject feeds that selection, which the information view reads when it opens and
 * the icon picker writes to when an icon is chosen. The icon picker is built up front and reused,
 * the tag picker is built on first opening, and setTagSelector must run before that. drawTags goes
 * the other way, passing names on to the tag field's controller.
 */
#include "ui/item/ItemPanelPopovers.h"

#include "model/TODOItem.h"
#include "platform/Analytics.h"
#include "platform/ManagedObjectLists.h"
#include "sync/QXRestManager.h"
#include "ui/item/IKBViewController.h"
#include "ui/item/ItemInfoViewController.h"
#include "ui/item/ItemTagController.h"
#include "ui/item/SelectionBinding.h"

ItemPanelPopovers::ItemPanelPopovers(QXRestManager& rest, ObjectContext* mainContext, QWidget* panel)
    : QObject(panel), m_rest(rest), m_panel(panel)
{
    m_selection = new SelectionBinding(this);
    m_ikbPopover = new Popover(panel);
    m_ikbPopover->setObjectName(QStringLiteral("iconPickerPopover"));
    m_ikbViewController = new IKBViewController;
    m_ikbViewController->setContext(mainContext);
    m_ikbPopover->setContentWidget(m_ikbViewController);
    connect(m_ikbViewController, &IKBViewController::selectedImageChanged, this, &ItemPanelPopovers::iconChosen);
}

void ItemPanelPopovers::setRepresentedObject(ArrayController* controller)
{
    m_selection->setController(controller);
}

// The view gets the controller held at this moment, so a later setRepresentedObject does not reach
// a popover already open. Both members are QPointers and turn null once their objects are deleted.
void ItemPanelPopovers::itemInfo(QWidget* sender)
{
    // A new one each time, gone when it closes.
    auto* popover = new Popover(m_panel);
    popover->setObjectName(QStringLiteral("itemInfoPopover"));
    popover->setAttribute(Qt::WA_DeleteOnClose);
    auto* info = new ItemInfoViewController;
    info->setRepresentedObject(m_selection->controller());
    popover->setContentWidget(info);
    m_itemInfoPopover = popover;
    m_itemInfoViewController = info;
    popover->showRelativeTo(sender->rect(), sender, Qt::BottomEdge);
}

void ItemPanelPopovers::showImagesWindow(QWidget* sender)
{
    // Taking the focus moves it out of whatever field had it before the picker opens. A sender
    // whose policy is NoFocus is left alone, since setFocus would otherwise override that policy.
    if (sender->focusPolicy() != Qt::NoFocus)
        sender->setFocus(Qt::OtherFocusReason);
    m_ikbViewController->reloadData();
    m_ikbPopover->showRelativeTo(sender->rect(), sender, Qt::RightEdge);
    Analytics::recordEvent(QStringLiteral("Show Icon Picker"));
}

void ItemPanelPopovers::iconChosen(const QString& name)
{
    if (name.isEmpty())
        return;
    // The selection is read before the write, so the items marked as edited are the ones selected
    // when the icon was picked, even if the write alters the selection.
    const QList<TODOItem*> selected = m_selection->selectedItems();
    m_selection->setValue(QStringLiteral("icon"), name);
    m_rest.markAsEditedIfNeeded(asManagedObjects(selected));
    Q_EMIT iconChanged();
    m_ikbPopover->close();
}

void ItemPanelPopovers::setTagSelector(QWidget* tagSelector, ItemTagController* itemTagController)
{
    m_tagSelector = tagSelector;
    m_itemTagController = itemTagController;
}

// Works as a toggle, and does nothing until a tag view has been set. The view becomes the content
// when the popover is made and is not replaced on later openings.
void ItemPanelPopovers::showTagSelectionPopOver(QWidget* sender)
{
    if (!m_tagSelector)
        return;
    if (!m_tagsPopover) {
        m_tagsPopover = new Popover(m_panel);
        m_tagsPopover->setObjectName(QStringLiteral("tagsPopover"));
        m_tagsPopover->setContentWidget(m_tagSelector);
    }
    if (m_tagsPopover->isShown())
        m_tagsPopover->close();
    else
        m_tagsPopover->showRelativeTo(sender->rect(), sender, Qt::BottomEdge);
}

void ItemPanelPopovers::drawTags(const QStringList& names)
{
    if (m_itemTagController)
        m_itemTagController->reloadTagNames(names);
}
