#pragma once

#include <functional>

class ObjectContext;

// How a merge of server or transfer data runs: undo registration, and with it the main window's
// edit marking, is off while the block changes the store, the context's pending changes are
// processed before it is switched on again, so nothing the merge changes is taken for a user
// edit. The REST client owns the program's bracket.
class MergeBracket
{
public:
    virtual ~MergeBracket() = default;
    virtual void processPendingChangesDisablingRegistrationWithBlock(ObjectContext* context,
                                                                     const std::function<void()>& block) = 0;
};
