#pragma once

#include "ui/item/ItemTextEditSession.h"
#include "ui/item/LinkTextField.h"

#include <QObject>

class ArrayController;
class ItemLinkOpener;
class QXRestManager;
class SelectionBinding;
class TODOItem;

// Ties the panel's link field to the link of the selected items: the field shows the shown item's
// link, an edit holds the items under "linkTextFieldItemViewController" and is written into every
// selected item when it ends, and a click opens the link through the item link policy.
class ItemLinkEditor : public QObject, public LinkTextFieldDelegate
{
    Q_OBJECT
public:
    ItemLinkEditor(LinkTextField* field, QXRestManager& rest, const ItemLinkOpener& opener, QObject* parent = nullptr);

    void setRepresentedObject(ArrayController* controller);
    // The panel's command to edit the link.
    void editingMacResourceURL();
    void openItemLink(LinkTextField* sender) override;

private:
    void commit();
    void showLink();

    LinkTextField* m_field;
    const ItemLinkOpener& m_opener;
    SelectionBinding* m_selection = nullptr;
    ItemTextEditSession m_session;
};
