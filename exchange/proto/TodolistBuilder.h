#pragma once

#include "exchange/proto/Todolist.h"
#include "exchange/proto/TransferMessageBuilder.h"

class TodolistTodoitems;

// Assembles the transfer message of one project.
class TodolistBuilder : public TransferMessageBuilder<TodolistBuilder, Todolist>
{
public:
    using TransferMessageBuilder::TransferMessageBuilder;

    TodolistBuilder& addTodoitems(const TodolistTodoitems& item);
};
