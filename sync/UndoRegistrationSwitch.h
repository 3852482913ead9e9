#pragma once

// What the merge bracket switches off around a merge and on again: the undo registration of the
// store's main context and, with it, the marking of changes as user edits. The main window owns
// the real switch; ContextEditMarking stands in for it until then.
class UndoRegistrationSwitch
{
public:
    virtual ~UndoRegistrationSwitch() = default;
    // Nothing when this switch is already off (whoever else holds registration off meanwhile).
    virtual void disableUndoRegistration() = 0;
    // Nothing when this switch is already on.
    virtual void enableUndoRegistration() = 0;
};
