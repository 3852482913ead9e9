#pragma once

#include "exchange/proto/TransferMessage.h"

#include "transfer.pb.h"

class TodolistBuilder;
class TodolistTodoitems;

// The transfer message of one project: its attributes, its tag names and its items
// (`todoitems`, field 10000, so every attribute comes before the first item).
class Todolist : public TransferMessage<Todolist, quexel::transfer::Todolist, TodolistBuilder>
{
public:
    using TransferMessage::TransferMessage;

    TodolistTodoitems todoitemsAtIndex(int index) const;
};
