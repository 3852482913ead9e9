#pragma once

#include "exchange/proto/Todolist.h"
#include "exchange/proto/TransferMessageBuilder.h"

#include <QList>

class TodolistTodoitems;

// Assembles the transfer message of one project.
class TodolistBuilder : public TransferMessageBuilder<TodolistBuilder, Todolist>
{
public:
    using TransferMessageBuilder::TransferMessageBuilder;

    TodolistBuilder& addTodoitems(const TodolistTodoitems& item);
    // Replaces the list with copies of the given items.
    TodolistBuilder& setTodoitemsArray(const QList<TodolistTodoitems>& items);
};
