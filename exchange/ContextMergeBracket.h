#pragma once

#include "exchange/MergeBracket.h"

// The merge bracket on the context's own undo manager, for as long as no REST client provides
// one: registration off, the block, pending changes processed, registration on again (also when
// the block throws).
class ContextMergeBracket : public MergeBracket
{
public:
    void processPendingChangesDisablingRegistrationWithBlock(ObjectContext* context,
                                                             const std::function<void()>& block) override;
};
