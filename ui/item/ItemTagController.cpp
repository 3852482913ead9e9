/*
 * Keeps a token field in step with the tags of the selected items. Loading shows the union of
 * their tags and remembers it as a baseline; when editing ends, the field is compared with that
 * baseline and written to the items if it differs. Store changes reload the field except during
 * editing. The token menu works in two steps: opening it remembers the token, and the chosen
 * action looks up the tag and forgets the token.
 */
#include "ui/item/ItemTagController.h"

#include "model/ItemTag.h"
#include "model/TODOItem.h"
#include "model/TagManager.h"
#include "platform/ManagedObjectLists.h"
#include "platform/ObjectContext.h"
#include "platform/ObjectHandleLists.h"
#include "platform/widgets/AlertPresenter.h"
#include "platform/widgets/TokenField.h"
#include "sync/QXRestManager.h"
#include "ui/item/TagNames.h"

#include <QMenu>

#include <algorithm>

// Editing is announced and cleared under this same name, so the two calls refer to the same
// component.
const QString ItemTagController::kComponent = QStringLiteral("tokenFieldItemTagController");

namespace {

QSet<QString> tagNameSet(const TODOItem* item)
{
    const QStringList names = item->getTagNames();
    return QSet<QString>(names.begin(), names.end());
}

} // namespace

// The three providers capture this and, unlike the signal connections, are not dropped when the
// controller is destroyed, so the controller must last as long as the field can call them.
ItemTagController::ItemTagController(TokenField* field, QXRestManager& rest, AlertPresenter& alerts, QObject* parent)
    : QObject(parent), m_tokenField(field), m_rest(rest), m_alerts(alerts)
{
    field->setObjectName(QStringLiteral("itemTagField"));
    field->setAccessibleName(tr("Tags"));
    m_menuForTags = new QMenu(field);
    m_menuForTags->setObjectName(QStringLiteral("itemTagMenu"));
    m_menuForTags->addAction(tr("Remove Tag from All Items"), this, &ItemTagController::deleteTagForAllItems);
    m_menuForTags->addAction(tr("Rename Tag for All Items…"), this, &ItemTagController::renameTagForAllItems);
    m_menuForTags->addAction(tr("Filter by This Tag"), this, &ItemTagController::filterByThisTag);

    field->setCompletionProvider([this](const QString& substring) { return completionsForSubstring(substring); });
    field->setTokenFilter([this](const QStringList& tokens, int) { return shouldAddObjects(tokens); });
    field->setMenuProvider([this](const QString& token) { return menuForRepresentedObject(token); });
    connect(field, &TokenField::editingBegan, this, &ItemTagController::editingBegan);
    connect(field, &TokenField::editingChanged, this, [this] {
        // An empty list is how editingEnded clears the announcement, so none is sent while there
        // are no items.
        if (!m_items.isEmpty())
            m_rest.setEditingObjects(asManagedObjects(representedObject()), kComponent);
    });
    connect(field, &TokenField::editingEnded, this, &ItemTagController::editingEnded);
}

QList<TODOItem*> ItemTagController::representedObject() const
{
    return objectsOf(m_items);
}

void ItemTagController::setRepresentedObject(const QList<TODOItem*>& items)
{
    // Setting the same items again leaves the field as it is, including anything being typed. The
    // comparison follows list order, so the same items in another order do reload.
    if (items == representedObject())
        return;
    m_items = handlesTo(items);
    // The first item's context stands for the whole selection, so the items are expected to share
    // one. The store connection is renewed only when that context changes, and dropped when the
    // selection is empty.
    ObjectContext* moc = items.isEmpty() ? nullptr : items.first()->context();
    if (moc != m_moc) {
        disconnect(m_storeConnection);
        m_moc = moc;
        if (moc)
            m_storeConnection = connect(moc, &ObjectContext::objectsDidChange, this, &ItemTagController::storeChanged);
    }
    reloadTagsForCurrent();
}

// Shows the union of the tags: with one item tagged home and work and another tagged work, the
// field shows home and work. Sorting is needed because a QSet has no defined order.
void ItemTagController::reloadTagsForCurrent()
{
    QSet<QString> names;
    for (const TODOItem* item : std::as_const(m_items))
        names.unite(tagNameSet(item));
    QStringList shown(names.begin(), names.end());
    sortCaseInsensitively(shown);
    showTokens(shown);
}

// These names also become the baseline, so ending an edit with the same set in the field writes
// nothing to the items.
void ItemTagController::reloadTagNames(const QStringList& names)
{
    showTokens(names);
}

void ItemTagController::showTokens(const QStringList& names)
{
    m_tokenField->setTokens(names);
    m_loadedTokens = QSet<QString>(names.begin(), names.end());
}

// ---- Editing ----

void ItemTagController::editingBegan()
{
    // While this is set, storeChanged leaves the field alone, so a store notice cannot replace
    // half-typed text.
    m_editing = true;
    if (!m_items.isEmpty())
        m_rest.setEditingObjects(asManagedObjects(representedObject()), kComponent);
}

void ItemTagController::editingEnded()
{
    m_editing = false;
    m_rest.markAsEditedIfNeeded(asManagedObjects(representedObject()));
    m_rest.setEditingObjects({}, kComponent);
    refreshTokens();
}

// Writes the field's tags to the items, if they changed. Both sides are compared as sets, so
// reordering tokens is no change.
void ItemTagController::refreshTokens()
{
    if (m_items.isEmpty())
        return;
    const QStringList tokens = m_tokenField->tokens();
    const QSet<QString> tokenSet(tokens.begin(), tokens.end());
    if (tokenSet == m_loadedTokens)
        return;
    if (m_items.size() >= 2) {
        // Comparing each item with the first is enough to find out whether they all agree. With
        // items tagged {home, work} and {work}, adding urgent and answering Yes gives both items
        // home, work and urgent.
        const QSet<QString> firstTags = tagNameSet(m_items.first());
        const bool differ = std::any_of(m_items.begin() + 1, m_items.end(),
                                        [&](const TODOItem* item) { return tagNameSet(item) != firstTags; });
        if (differ) {
            Alert alert;
            alert.style = Alert::Style::Warning;
            alert.message = QStringLiteral("Multiple item tagging");
            alert.informativeText = QStringLiteral(
                "Do you want to set the same tags for all selected items? Initially, the selected items had "
                "different tags. If you click Yes, they will share the same tags.");
            alert.buttons = {QStringLiteral("No"), QStringLiteral("Yes")};
            // Any answer but Yes drops the edit and shows the items' present tags again.
            if (m_alerts.runModal(alert) != AlertPresenter::kSecondButton) {
                reloadTagsForCurrent();
                return;
            }
        }
    }
    // The names are copied before the first write. Editing has already ended here, so a store
    // notice may reload the field during the loop, and the remaining items must still get the same
    // names.
    const QStringList names(tokenSet.begin(), tokenSet.end());
    for (TODOItem* item : std::as_const(m_items))
        TagManager::sharedInstance().setTagNames(names, item);
    // What the field shows is what the items have now, so the next edit is measured against it.
    reloadTagsForCurrent();
}

void ItemTagController::storeChanged(const ObjectChanges& changes)
{
    if (m_editing)
        return;
    // One match is enough, since the reload reads all the items again. The const_cast only makes
    // the pointer type fit the lookup; the item is not modified.
    for (const TODOItem* item : std::as_const(m_items))
        if (changes.updated.contains(const_cast<TODOItem*>(item))) {
            reloadTagsForCurrent();
            return;
        }
}

// ---- Names typed and completed ----

QStringList ItemTagController::completionsForSubstring(const QString& substring) const
{
    QStringList names;
    // Completions are offered in lower case, whatever the case of the stored tag name.
    for (const ItemTag* tag : TagManager::sharedInstance().allItemTagsInContext(m_moc, substring))
        names.append(tag->name().toLower());
    sortCaseInsensitively(names);
    return names;
}

QStringList ItemTagController::shouldAddObjects(const QStringList& tokens)
{
    return validTagNames(tokens, [this](const QString& token) { showInvalidTagAlertForTagName(token); });
}

void ItemTagController::showInvalidTagAlertForTagName(const QString& name)
{
    showInvalidTagNameAlert(m_alerts, name, QStringLiteral("Try to use just letters and numbers."));
}

// ---- The token menu ----

QMenu* ItemTagController::menuForRepresentedObject(const QString& token)
{
    // One menu serves all tokens, so the token it was opened for has to be kept until an action
    // asks for it.
    m_showingMenuForTag = token;
    return m_menuForTags;
}

ObjectContext* ItemTagController::lookupContext() const
{
    return m_mainContext ? m_mainContext.data() : m_moc.data();
}

// Gives the tag for the remembered token once: the token is reset to a null string, so a second
// call returns null until the menu is opened on a token again.
ItemTag* ItemTagController::selectedTagStringToItemTag()
{
    if (m_showingMenuForTag.isNull())
        return nullptr;
    ItemTag* tag = TagManager::sharedInstance().getItemTagForName(m_showingMenuForTag, lookupContext());
    m_showingMenuForTag = QString();
    return tag;
}

void ItemTagController::deleteTagForAllItems()
{
    ItemTag* tag = selectedTagStringToItemTag();
    if (!tag)
        return;
    // Counts the items carrying the tag anywhere, not just the selected ones. With none, the alert
    // has no second text.
    const qsizetype count = tag->items().size();
    Alert alert;
    alert.style = Alert::Style::Warning;
    alert.message = QStringLiteral("Do you want to remove tag '%1'?").arg(tag->name());
    alert.informativeText = count == 0 ? QString()
                                       : QStringLiteral("This operation will affect %1 item%2").arg(count).arg(pluralSuffix(count));
    alert.buttons = {QStringLiteral("Cancel"), QStringLiteral("Delete")};
    if (m_alerts.runModal(alert) != AlertPresenter::kSecondButton)
        return;
    TagManager::sharedInstance().deleteItemTag(tag);
    reloadTagsForCurrent();
}

// Moves the items from the old name to the new one, one at a time, instead of changing the tag
// object itself. The selected items are then reloaded, as they may be among them.
void ItemTagController::renameTagForAllItems()
{
    ItemTag* tag = selectedTagStringToItemTag();
    if (!tag)
        return;
    const QString oldName = tag->name();
    const qsizetype count = tag->items().size();
    Alert alert;
    alert.message = QStringLiteral("Renaming tag '%1' will affect %2 item%3.").arg(oldName).arg(count).arg(pluralSuffix(count));
    alert.informativeText = QStringLiteral("If you want to proceed, enter the new desired tag, and press 'Rename'");
    alert.buttons = {QStringLiteral("Cancel"), QStringLiteral("Rename")};
    alert.accessoryText = oldName;
    const AlertAnswer answer = m_alerts.ask(alert);
    if (answer.button != AlertPresenter::kSecondButton)
        return;
    // Outer spaces are cut before the check, so " home " is taken as "home". An invalid name ends
    // the action with an alert and no item touched.
    const QString newName = answer.accessoryText.trimmed();
    if (!TagManager::isValidTagName(newName)) {
        showInvalidTagAlertForTagName(newName);
        return;
    }
    TagManager& tags = TagManager::sharedInstance();
    for (TODOItem* item : tag->items()) {
        // Removing comes before adding, so when the new name equals the old one each item still
        // ends up with the tag. The reverse order would strip it.
        tags.removeTagName(oldName, item);
        tags.addTagName(newName, item);
    }
    reloadTagsForCurrent();
}

void ItemTagController::filterByThisTag()
{
    // The lookup comes first, so the remembered token is used up even when no filter callback is
    // set.
    if (ItemTag* tag = selectedTagStringToItemTag(); tag && m_filterByTag)
        m_filterByTag(tag);
}
