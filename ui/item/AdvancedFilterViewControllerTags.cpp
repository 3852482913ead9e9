// The filter's tags: their selection, the search text that mirrors it, and deleting tags.
#include "ui/item/AdvancedFilterViewController.h"

#include "model/ItemTag.h"
#include "model/TagManager.h"
#include "platform/Analytics.h"
#include "platform/widgets/AlertPresenter.h"
#include "ui/item/FilterSearchText.h"
#include "ui/item/TagRemovalQuestions.h"

#include <algorithm>
#include <QLineEdit>

QList<ItemTag*> AdvancedFilterViewController::selectedTags() const
{
    QList<ItemTag*> tags;
    // The cast is unchecked, so everything held in m_tags has to be an ItemTag.
    for (ManagedObject* tag : m_tags.selectedObjects())
        tags.append(static_cast<ItemTag*>(tag));
    return tags;
}

QStringList AdvancedFilterViewController::tokenizeSearchField() const
{
    // Without a search field the text counts as empty, so callers need no null check of their own.
    return FilterSearchText::tokenize(m_searchField ? m_searchField->text() : QString());
}

QString AdvancedFilterViewController::searchString() const
{
    return FilterSearchText::textPart(tokenizeSearchField());
}

// Marks selection changes made by code, so that a tagSelectionChanged() running inside change()
// does not switch to the custom filter. The earlier flag is put back rather than false, so a
// nested call does not end the outer one's protection.
void AdvancedFilterViewController::changeTagsByProgram(const std::function<void()>& change)
{
    const bool wasChanging = std::exchange(m_tagsChangingByProgram, true);
    change();
    m_tagsChangingByProgram = wasChanging;
}

// The user's pick of tags makes the filter custom; any new selection rewrites the search text
// and is announced.
void AdvancedFilterViewController::tagSelectionChanged()
{
    if (!m_tagsChangingByProgram)
        enableCustomFilter();
    if (!m_observingFilters || std::ranges::equal(m_tags.selectionIndexes(), m_lastSelectionIndexes))
        return;
    // Stored before the text is rewritten, so a further call for the same selection stops at the
    // comparison above.
    m_lastSelectionIndexes = m_tags.selectionIndexes();
    computeSearchFieldFromTags();
    updateFilters();
}

void AdvancedFilterViewController::setSelectedTags(const QList<ItemTag*>& tags)
{
    // The text is rewritten explicitly afterwards, because tagSelectionChanged() leaves it alone
    // while filters are not observed or when the indexes are unchanged.
    changeTagsByProgram([this, &tags] { m_tags.setSelectedObjects(QList<ManagedObject*>(tags.cbegin(), tags.cend())); });
    computeSearchFieldFromTags();
}

void AdvancedFilterViewController::resetTags()
{
    changeTagsByProgram([this] { m_tags.clearSelection(); });
}

// Works in the opposite direction to computeSearchFieldFromTags(): the typed tag names become the
// selection. Names that match no existing tag are left out of it.
void AdvancedFilterViewController::updateSearchField()
{
    TagManager& tagManager = TagManager::sharedInstance();
    QList<ManagedObject*> named;
    for (const QString& name : FilterSearchText::tagNames(tokenizeSearchField()))
        if (tagManager.existsItemTagForName(name, m_services.context))
            named.append(tagManager.getItemTagForName(name, m_services.context));
    changeTagsByProgram([this, &named] { m_tags.setSelectedObjects(named); });
    // Called here because the programmatic selection above keeps tagSelectionChanged() from doing
    // it, although the typed text is the user's own choice.
    enableCustomFilter();
    updateFilters();
}

void AdvancedFilterViewController::computeSearchFieldFromTags()
{
    if (!m_searchField)
        return;
    QStringList names;
    for (const ItemTag* tag : selectedTags())
        names.append(tag->name());
    // searchString() is read from the old text first, so the words that are not tags survive while
    // the tag names are replaced.
    m_searchField->setText(FilterSearchText::withTags(searchString(), names));
}

void AdvancedFilterViewController::deleteSelectedTags()
{
    const QList<ItemTag*> tags = selectedTags();
    if (tags.isEmpty())
        return;
    // Built in the order of tags, because the callback uses a question's index to find the tag to
    // delete.
    QList<TagRemovalQuestions::Tag> questions;
    for (const ItemTag* tag : tags)
        questions.append({tag->name(), tag->items().size()});
    if (!TagRemovalQuestions(*m_services.alerts, QStringLiteral("Removing item tags"), QStringLiteral("item"))
             .ask(questions, [&tags](int index) { TagManager::sharedInstance().deleteItemTag(tags[index]); }))
        return; // "No to all"
    // Rearranging may alter the selection, and that must not count as the user's pick.
    changeTagsByProgram([this] { m_tags.rearrangeObjects(); });
    Analytics::recordEvent(QStringLiteral("Show Tag Picker"));
}
