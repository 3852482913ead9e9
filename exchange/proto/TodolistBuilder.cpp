/*
 * Fills a project's item list with copies of finished items, either appended one at a time or
 * replacing the whole list.
 */
#include "exchange/proto/TodolistBuilder.h"

#include "exchange/proto/TodolistTodoitems.h"

TodolistBuilder& TodolistBuilder::addTodoitems(const TodolistTodoitems& item)
{
    *(*this)->add_todoitems() = *item;
    return *this;
}

TodolistBuilder& TodolistBuilder::setTodoitemsArray(const QList<TodolistTodoitems>& items)
{
    (*this)->clear_todoitems();
    for (const TodolistTodoitems& item : items)
        addTodoitems(item);
    return *this;
}
