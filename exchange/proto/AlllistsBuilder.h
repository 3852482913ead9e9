#pragma once

#include "exchange/proto/Alllists.h"
#include "exchange/proto/TransferMessageBuilder.h"

#include <QList>

class Todolist;
class TodolistTodoitems;

// Assembles a transfer envelope: projects and inbox items in the order they are added.
class AlllistsBuilder : public TransferMessageBuilder<AlllistsBuilder, Alllists>
{
public:
    using TransferMessageBuilder::TransferMessageBuilder;

    AlllistsBuilder& addTodolist(const Todolist& project);
    AlllistsBuilder& addInbox(const TodolistTodoitems& item);
    // Replace the list with copies of the given messages.
    AlllistsBuilder& setTodolistArray(const QList<Todolist>& projects);
    AlllistsBuilder& setInboxArray(const QList<TodolistTodoitems>& items);
};
