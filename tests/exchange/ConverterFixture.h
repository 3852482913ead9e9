/*
 * Gives a test a store on disk, rows in it and the messages a merge reads. SetUp opens a document
 * in a temporary folder and hands it to the converter; a test then inserts rows through the
 * context, saves them, and merges an envelope put together from item and project messages. The
 * context is taken from the open document, so reopening replaces it, and rows fetched before must
 * be fetched again. TearDown takes the same steps back and resets the services that documents
 * share.
 */
#pragma once

#include "support/TestSupport.h"
#include "exchange/ProtoManager.h"
#include "exchange/proto/AlllistsBuilder.h"
#include "exchange/proto/TodolistBuilder.h"
#include "exchange/proto/TodolistTodoitemsBuilder.h"
#include "model/ItemFile.h"
#include "model/ItemReminder.h"
#include "model/ItemTag.h"
#include "model/ListTag.h"
#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/ObjectContext.h"
#include "platform/UndoManager.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <memory>

// A store document on a fresh file for each test and a converter of its own working on it, so
// that no converter state (the duplicate mark) passes from one test to the next.
class ConverterFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MyDocument::services() = MyDocument::Services();
        openDocument();
    }

    void TearDown() override
    {
        // The converter lives longer than the document here, so it lets go of it before the
        // document is destroyed.
        converter.setDatamodel(nullptr);
        document.reset();
        MyDocument::services() = MyDocument::Services();
    }

    void openDocument(const QString& fileName = QStringLiteral("store.sqlite"))
    {
        document = std::make_unique<MyDocument>(folder.file(fileName));
        ASSERT_TRUE(document->isOpen()) << document->openError().toStdString();
        context = document->managedObjectContext();
        converter.setDatamodel(document.get());
    }

    // Closes the document and opens a store file (the same one by default).
    void reopenDocument(const QString& fileName = QStringLiteral("store.sqlite"))
    {
        converter.setDatamodel(nullptr);
        // Destroyed before the next one is made: the assignment in openDocument builds the new
        // document first, so two would have the same file open for a moment.
        document.reset();
        openDocument(fileName);
    }

    TODOList* project(const QString& name, qint64 id, int state = 0)
    {
        TODOList* p = context->insert<TODOList>();
        p->setName(name);
        p->setId_(id);
        p->setState(state);
        // Zero means that no local edit waits for upload; tests set 1 for a row with an unsent
        // edit.
        p->setEdited_since(0);
        return p;
    }

    // An item of the project (or of the inbox) that the server knows when serverID > 0.
    TODOItem* item(TODOList* project, const QString& name, qint64 serverID, qint64 localID, int state = 0)
    {
        TODOItem* i = context->insert<TODOItem>();
        i->setName(name);
        i->setServerID(serverID);
        i->setId_(localID);
        i->setState(state);
        i->setEdited_since(0);
        // A null project leaves the item without a list, which is how the store keeps inbox items.
        if (project)
            project->addContainsObject(i);
        return i;
    }

    void save()
    {
        context->processPendingChanges();
        ASSERT_TRUE(context->save());
    }

    // The request has no sort order and no state filter, so rows marked deleted (state 3) come
    // back too.
    template <class T> QList<T*> all() const { return context->fetchObjects<T>(FetchRequest(T::entityName())); }

    TODOList* projectNamed(const QString& name) const
    {
        for (TODOList* p : all<TODOList>())
            if (p->name() == name)
                return p;
        return nullptr;
    }

    static Alllists parse(const QByteArray& bytes) { return Alllists::parseFromData(bytes); }

    static QDateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
    {
        return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
    }

    // Message builders for envelopes as the server sends them.
    static TodolistTodoitems itemMessage(qint64 serverID, const std::string& name,
                                         const std::function<void(TodolistTodoitemsBuilder&)>& more = {})
    {
        TodolistTodoitemsBuilder b;
        b->set_serverid(serverID);
        b->set_name(name);
        // Runs after the id and name are set, so a test can also replace them.
        if (more)
            more(b);
        return b.build();
    }

    static Todolist projectMessage(qint64 id, const std::string& name, const QList<TodolistTodoitems>& items = {},
                                   const std::function<void(TodolistBuilder&)>& more = {})
    {
        TodolistBuilder b;
        b->set_idd(id);
        b->set_name(name);
        for (const TodolistTodoitems& i : items)
            b.addTodoitems(i);
        if (more)
            more(b);
        return b.build();
    }

    static Alllists envelope(const QList<Todolist>& projects, const QList<TodolistTodoitems>& inbox = {})
    {
        AlllistsBuilder b;
        for (const Todolist& p : projects)
            b.addTodolist(p);
        for (const TodolistTodoitems& i : inbox)
            b.addInbox(i);
        return b.build();
    }

    // Declared first and so destroyed last, after the document whose file lies in it.
    testsupport::TempFolder folder;
    std::unique_ptr<MyDocument> document;
    ObjectContext* context = nullptr;
    ProtoManager converter;
};
