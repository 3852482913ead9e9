#pragma once

#include "platform/ObjectContext.h"
#include "platform/ObjectHandle.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class AlertPresenter;
class ItemTag;
class QMenu;
class QXRestManager;
class TODOItem;
class TokenField;

// The controller of the item panel's tag field: it shows the tags of the selected items (the union
// of them), lets the user type, complete and remove tags, refuses names that are not plain ASCII,
// asks before it gives differently tagged items the same tags, and offers on every token a menu to
// delete the tag from every item, rename it for every item, or filter the item lists by it. Storing,
// sending and retrying tag changes is the tag manager's work.
class ItemTagController : public QObject
{
    Q_OBJECT
public:
    static const QString kComponent; // "tokenFieldItemTagController"
    // The item filter selects exactly this tag (the main window's item filter).
    using FilterByTag = std::function<void(ItemTag* tag)>;

    ItemTagController(TokenField* field, QXRestManager& rest, AlertPresenter& alerts, QObject* parent = nullptr);

    // The selected items; the field is refilled when they differ from the current ones.
    void setRepresentedObject(const QList<TODOItem*>& items);
    QList<TODOItem*> representedObject() const;
    // Where the token menu's commands look tags up (the main window's context); the items' by default.
    void setMainContext(ObjectContext* context) { m_mainContext = context; }
    void setFilterByTag(FilterByTag filter) { m_filterByTag = std::move(filter); }

    void reloadTagsForCurrent();
    // Shows these names (the tag picker's ticks) in this order.
    void reloadTagNames(const QStringList& names);
    // Applies the field's tokens to the items.
    void refreshTokens();

    QStringList completionsForSubstring(const QString& substring) const;
    QStringList shouldAddObjects(const QStringList& tokens);
    void showInvalidTagAlertForTagName(const QString& name);

    // The token menu and its commands; each command uses up the token whose menu was opened.
    QMenu* menuForTags() const { return m_menuForTags; }
    QMenu* menuForRepresentedObject(const QString& token);
    ItemTag* selectedTagStringToItemTag();
    void deleteTagForAllItems();
    void renameTagForAllItems();
    void filterByThisTag();

    TokenField* tokenField() const { return m_tokenField; }

private:
    void showTokens(const QStringList& names);
    void editingBegan();
    void editingEnded();
    void storeChanged(const ObjectChanges& changes);
    ObjectContext* lookupContext() const;

    TokenField* m_tokenField;
    QXRestManager& m_rest;
    AlertPresenter& m_alerts;
    QMenu* m_menuForTags = nullptr;
    QList<ObjectHandle<TODOItem>> m_items;
    QPointer<ObjectContext> m_moc;
    QPointer<ObjectContext> m_mainContext;
    QMetaObject::Connection m_storeConnection;
    QSet<QString> m_loadedTokens;
    QString m_showingMenuForTag; // null when no menu was opened since the last command
    FilterByTag m_filterByTag;
    bool m_editing = false;
};
