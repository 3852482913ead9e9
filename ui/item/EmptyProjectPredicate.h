#pragma once

#include "platform/Predicate.h"

#include <functional>

class DataModelProtocol;
class TODOList;

// Keeps in the project list only projects with at least one item that passes the current item
// filter; a project whose items have not been downloaded yet always stays.
class EmptyProjectPredicate
{
public:
    // The item filter's current predicate, asked anew at every evaluation.
    using ItemFilter = std::function<Predicate()>;

    EmptyProjectPredicate(DataModelProtocol& document, ItemFilter itemFilter);

    bool evaluateWithObject(TODOList* project) const;
    // The same as a store predicate on projects.
    Predicate predicate() const;

private:
    DataModelProtocol& m_document;
    ItemFilter m_itemFilter;
};
