/*
 * Fills the envelope's two repeated fields with copies of the given messages. The array setters
 * clear their field and then go through the add methods, so order is kept; each call returns the
 * builder for chaining.
 */
#include "exchange/proto/AlllistsBuilder.h"

#include "exchange/proto/Todolist.h"
#include "exchange/proto/TodolistTodoitems.h"

AlllistsBuilder& AlllistsBuilder::addTodolist(const Todolist& project)
{
    *(*this)->add_todolist() = *project;
    return *this;
}

AlllistsBuilder& AlllistsBuilder::addInbox(const TodolistTodoitems& item)
{
    *(*this)->add_inbox() = *item;
    return *this;
}

AlllistsBuilder& AlllistsBuilder::setTodolistArray(const QList<Todolist>& projects)
{
    (*this)->clear_todolist();
    for (const Todolist& project : projects)
        addTodolist(project);
    return *this;
}

AlllistsBuilder& AlllistsBuilder::setInboxArray(const QList<TodolistTodoitems>& items)
{
    (*this)->clear_inbox();
    for (const TodolistTodoitems& item : items)
        addInbox(item);
    return *this;
}
