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
