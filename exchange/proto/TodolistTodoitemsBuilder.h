#pragma once

#include "exchange/proto/TodolistTodoitems.h"
#include "exchange/proto/TransferMessageBuilder.h"

#include <QList>

class FileDescriptor;
class ReminderDescriptor;
class ReminderDescriptorBuilder;

// Assembles the transfer message of one item.
class TodolistTodoitemsBuilder : public TransferMessageBuilder<TodolistTodoitemsBuilder, TodolistTodoitems>
{
public:
    using TransferMessageBuilder::TransferMessageBuilder;

    TodolistTodoitemsBuilder& addFileDescriptors(const FileDescriptor& file);
    // Replaces the list with copies of the given descriptors.
    TodolistTodoitemsBuilder& setFileDescriptorsArray(const QList<FileDescriptor>& files);

    // Sets the reminder and marks it present.
    TodolistTodoitemsBuilder& setReminder(const ReminderDescriptor& reminder);
    // Builds the given reminder builder (with its required-field check, so this throws
    // "UninitializedMessage" for an incomplete reminder) and sets the result.
    TodolistTodoitemsBuilder& setReminderBuilder(ReminderDescriptorBuilder& reminderBuilder);
    // Merges the reminder field by field into the one already present, or takes it when there is
    // none; marks it present.
    TodolistTodoitemsBuilder& mergeReminder(const ReminderDescriptor& reminder);
};
