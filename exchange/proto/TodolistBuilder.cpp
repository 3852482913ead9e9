#include "exchange/proto/TodolistBuilder.h"

#include "exchange/proto/TodolistTodoitems.h"

TodolistBuilder& TodolistBuilder::addTodoitems(const TodolistTodoitems& item)
{
    *(*this)->add_todoitems() = *item;
    return *this;
}
