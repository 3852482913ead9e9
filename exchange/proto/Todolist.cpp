/*
 * Reads a project's items by position, range-checked, without copying them.
 */
#include "exchange/proto/Todolist.h"

#include "exchange/proto/TodolistTodoitems.h"

TodolistTodoitems Todolist::todoitemsAtIndex(int index) const
{
    return partAtIndex<TodolistTodoitems>((*this)->todoitems(), index);
}
