/*
 * Hands out an item's file descriptors and reminder as views that share the item's message instead
 * of copying it.
 */
#include "exchange/proto/TodolistTodoitems.h"

#include "exchange/proto/FileDescriptor.h"
#include "exchange/proto/ReminderDescriptor.h"

FileDescriptor TodolistTodoitems::fileDescriptorsAtIndex(int index) const
{
    return partAtIndex<FileDescriptor>((*this)->filedescriptors(), index);
}

ReminderDescriptor TodolistTodoitems::reminder() const
{
    return part<ReminderDescriptor>((*this)->reminder());
}
