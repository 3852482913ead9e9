#pragma once

#include "model/TODOItem.h"
#include "platform/ObjectHandle.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QXRestManager;

// The three steps every text edit of the item panel runs, so that no merge of server data
// overwrites what the user is typing: at its begin the selected items go into the REST client's
// editing hold under the control's component name; at every change they are held again; at its
// end the text is committed, the items are marked edited where needed and the hold of the
// component is released (a server version held back meanwhile is then merged under the typed
// text). The end reaches the item whose edit began even when the selection has moved on meanwhile.
class ItemTextEditSession
{
public:
    // The component names of the item panel's text controls.
    static const QString kTitleComponent;      // "nameTextViewItemViewController"
    static const QString kLinkComponent;       // "linkTextFieldItemViewController"
    static const QString kOwnerEmailComponent; // "ownerEmailTextFieldItemViewController"

    ItemTextEditSession(QXRestManager& rest, QString componentName);

    bool isEditing() const { return m_editing; }
    // The item whose edit began; none when it is gone.
    TODOItem* editedItem() const { return m_editedItem.get(); }
    void begin(TODOItem* shown, const QList<TODOItem*>& selected);
    void change(const QList<TODOItem*>& selected);
    // Runs `commit` (which writes the text) with the item whose edit began and the items held, then
    // the closing steps for the items held. Nothing without a begin.
    using Commit = std::function<void(TODOItem* edited, const QList<TODOItem*>& held)>;
    void end(const Commit& commit = {});

private:
    QXRestManager& m_rest;
    QString m_component;
    bool m_editing = false;
    QList<ObjectHandle<TODOItem>> m_held;
    ObjectHandle<TODOItem> m_editedItem;
};
