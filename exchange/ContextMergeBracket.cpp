/*
 * Runs a block of changes with the context's undo registration switched off. A guard object does
 * the switching, so pending changes are processed and registration comes back on even when the
 * block throws. Without a context the block still runs, and the guard does nothing.
 */
#include "exchange/ContextMergeBracket.h"

#include "platform/ObjectContext.h"
#include "platform/UndoManager.h"

namespace {

class RegistrationOff
{
public:
    explicit RegistrationOff(ObjectContext* context) : m_context(context)
    {
        if (undoManager())
            undoManager()->disableUndoRegistration();
    }
    ~RegistrationOff()
    {
        // The changes are announced while registration is still off, so observers that mark
        // user edits see none.
        if (m_context)
            m_context->processPendingChanges();
        if (undoManager())
            undoManager()->enableUndoRegistration();
    }
    // A copy would run the destructor twice and enable registration twice for a single disable.
    RegistrationOff(const RegistrationOff&) = delete;
    RegistrationOff& operator=(const RegistrationOff&) = delete;

private:
    UndoManager* undoManager() const { return m_context ? m_context->undoManager() : nullptr; }
    ObjectContext* m_context;
};

} // namespace

void ContextMergeBracket::processPendingChangesDisablingRegistrationWithBlock(ObjectContext* context,
                                                                          const std::function<void()>& block)
{
    RegistrationOff off(context);
    if (block)
        block();
}
