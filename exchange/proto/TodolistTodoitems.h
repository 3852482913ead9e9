#pragma once

#include "exchange/proto/TransferMessage.h"

#include "transfer.pb.h"

class FileDescriptor;
class ReminderDescriptor;
class TodolistTodoitemsBuilder;

// The transfer message of one item, of a project or of the inbox. Its ids `idd`, `parentId` and
// `childId` are zigzag-encoded (sint64), unlike the project's `idd`.
class TodolistTodoitems
    : public TransferMessage<TodolistTodoitems, quexel::transfer::Todolist_Todoitems, TodolistTodoitemsBuilder>
{
public:
    using TransferMessage::TransferMessage;

    FileDescriptor fileDescriptorsAtIndex(int index) const;
    // The reminder, or the empty reminder when none is present (`(*this)->has_reminder()`).
    ReminderDescriptor reminder() const;
};
