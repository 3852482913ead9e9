/*
 * Tests whether a project has matching items by asking the document, and wraps the same test as a
 * block predicate.
 */
#include "ui/item/EmptyProjectPredicate.h"

#include "model/DataModelProtocol.h"
#include "model/TODOList.h"

EmptyProjectPredicate::EmptyProjectPredicate(DataModelProtocol& document, ItemFilter itemFilter)
    : m_document(document), m_itemFilter(std::move(itemFilter))
{
}

bool EmptyProjectPredicate::evaluateWithObject(TODOList* project) const
{
    if (!project)
        return false;
    if (project->lazyFetch())
        return true;
    return m_document.hasItemsProject(project, m_itemFilter ? m_itemFilter() : Predicate(), project->context());
}

Predicate EmptyProjectPredicate::predicate() const
{
    // The block works on its own copy of this object and may outlive it, but the document is held
    // by reference and must outlive both.
    return Predicate::block([predicate = *this](const ManagedObject& object) {
        if (object.entity().name() != TODOList::entityName())
            return false;
        return predicate.evaluateWithObject(const_cast<TODOList*>(static_cast<const TODOList*>(&object)));
    });
}
