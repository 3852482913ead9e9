#pragma once

#include "exchange/proto/TransferMessage.h"

#include "transfer.pb.h"

class AlllistsBuilder;
class Todolist;
class TodolistTodoitems;

// The transfer envelope: the projects, each with its items (`todolist`, field 1000), and the items
// that belong to no project (`inbox`, field 2000). Its encoding, with nothing before or after it,
// is the content of a project file and of a project template, and the body of the full sync.
class Alllists : public TransferMessage<Alllists, quexel::transfer::Alllists, AlllistsBuilder>
{
public:
    using TransferMessage::TransferMessage;

    Todolist todolistAtIndex(int index) const;
    TodolistTodoitems inboxAtIndex(int index) const;
};
