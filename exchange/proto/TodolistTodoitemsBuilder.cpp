/*
 * Fills an item's file descriptors and reminder by copying finished messages into the one under
 * construction.
 */
#include "exchange/proto/TodolistTodoitemsBuilder.h"

#include "exchange/proto/FileDescriptor.h"
#include "exchange/proto/ReminderDescriptorBuilder.h"

TodolistTodoitemsBuilder& TodolistTodoitemsBuilder::addFileDescriptors(const FileDescriptor& file)
{
    *(*this)->add_filedescriptors() = *file;
    return *this;
}

TodolistTodoitemsBuilder& TodolistTodoitemsBuilder::setReminder(const ReminderDescriptor& reminder)
{
    *(*this)->mutable_reminder() = *reminder;
    return *this;
}

TodolistTodoitemsBuilder& TodolistTodoitemsBuilder::setReminderBuilder(ReminderDescriptorBuilder& reminderBuilder)
{
    // A successful build() leaves the reminder builder with a new empty message. If it throws, the
    // item is still unchanged, because setReminder() has not run yet.
    return setReminder(reminderBuilder.build());
}

TodolistTodoitemsBuilder& TodolistTodoitemsBuilder::mergeReminder(const ReminderDescriptor& reminder)
{
    (*this)->mutable_reminder()->MergeFrom(*reminder);
    return *this;
}

TodolistTodoitemsBuilder& TodolistTodoitemsBuilder::setFileDescriptorsArray(const QList<FileDescriptor>& files)
{
    (*this)->clear_filedescriptors();
    for (const FileDescriptor& file : files)
        addFileDescriptors(file);
    return *this;
}
