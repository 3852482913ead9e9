/*
 * Gives access to single projects and inbox items by index, each wrapped in its message class by
 * partAtIndex.
 */
#include "exchange/proto/Alllists.h"

#include "exchange/proto/Todolist.h"
#include "exchange/proto/TodolistTodoitems.h"

Todolist Alllists::todolistAtIndex(int index) const
{
    return partAtIndex<Todolist>((*this)->todolist(), index);
}

TodolistTodoitems Alllists::inboxAtIndex(int index) const
{
    return partAtIndex<TodolistTodoitems>((*this)->inbox(), index);
}
