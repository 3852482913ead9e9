#pragma once

#include "SyncFixture.h"

#include "model/ItemReminder.h"
#include "model/ItemTag.h"
#include "model/ListTag.h"
#include "model/TagManager.h"
#include "platform/NotificationCenter.h"
#include "sync/ProjectUpdaterLoop.h"

// The sync fixture with the project half: the project loop, the tag manager talking to this test's
// REST client (its 30-second replay is run by hand), and comparisons of projects, tags and
// reminders with the fake server's.
class ProjectSyncFixture : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        projects = rest->projectUpdaterLoop();
        TagManager::sharedInstance().setReplayTimersRunning(false);
    }

    void TearDown() override
    {
        if (projects)
            projects->stopLoop();
        SyncFixture::TearDown();
    }

    TagManager& tags() { return TagManager::sharedInstance(); }

    // Closes the store and the REST client and opens them again, as a restart of the program would.
    void restart()
    {
        ASSERT_TRUE(document->saveContext());
        projects->stopLoop();
        loop->stopLoop();
        rest.reset();
        account.reset();
        document.reset();
        ASSERT_NO_FATAL_FAILURE(openStoreAndClient(folder.file(QStringLiteral("store.sqlite"))));
        projects = rest->projectUpdaterLoop();
        goOnline();
    }

    // A project as the user makes it: a negative local id, marked edited.
    TODOList* newLocalProject(const QString& name)
    {
        TODOList* project = document->newProject();
        project->setName(name);
        project->setState(0);
        context->processPendingChanges();
        return project;
    }

    // Waits until nothing is in flight.
    void settle()
    {
        ASSERT_TRUE(testsupport::waitUntil([&] { return rest->syncingObjectsCount() == 0 && rest->manager().requestsInFlight() == 0; }));
    }

    void sendProjects()
    {
        projects->sendModifiedProjects();
        settle();
    }

    static QStringList serverTagNames(const QJsonObject& object)
    {
        QStringList names;
        for (const QJsonValue& tag : object.value(QStringLiteral("tags")).toArray())
            names.append(tag.toObject().value(QStringLiteral("name")).toString());
        names.sort();
        return names;
    }

    static QStringList sorted(QStringList names)
    {
        names.sort();
        return names;
    }

    QList<TODOList*> localProjects() const
    {
        return context->fetchObjects<TODOList>(FetchRequest(TODOList::entityName()));
    }

    // Projects, their tags and the items' tags and reminders are the same on both sides.
    void expectProjectsEqualServer()
    {
        const QList<QJsonObject> serverProjects = server.projects().objects();
        QList<TODOList*> synced;
        for (TODOList* project : localProjects())
            if (project->isValidUniID())
                synced.append(project);
        EXPECT_EQ(synced.size(), serverProjects.size());
        for (const QJsonObject& object : serverProjects) {
            const qint64 id = object.value(QStringLiteral("idd")).toInteger();
            TODOList* local = TODOList::findWithID(id, context);
            ASSERT_NE(local, nullptr) << "server project " << id << " is missing from the store";
            EXPECT_EQ(local->name(), object.value(QStringLiteral("name")).toString()) << id;
            EXPECT_EQ(local->state(), object.value(QStringLiteral("state")).toInt()) << id;
            EXPECT_EQ(local->edited_since(), 0) << id;
            EXPECT_EQ(sorted(local->getTagNames()), serverTagNames(object)) << id;
            EXPECT_TRUE(local->queuedTagChanges().isEmpty()) << id;
        }
        for (const QJsonObject& object : server.items().objects()) {
            const qint64 id = object.value(QStringLiteral("id")).toInteger();
            TODOItem* local = TODOItem::findWithID(id, context);
            ASSERT_NE(local, nullptr) << "server item " << id << " is missing from the store";
            EXPECT_EQ(sorted(local->getTagNames()), serverTagNames(object)) << id;
            EXPECT_TRUE(local->queuedTagChanges().isEmpty()) << id;
            const QJsonObject reminder = object.value(QStringLiteral("reminder")).toObject();
            if (reminder.isEmpty()) {
                EXPECT_EQ(local->reminder(), nullptr) << id;
                continue;
            }
            ASSERT_NE(local->reminder(), nullptr) << id;
            EXPECT_EQ(local->reminder()->identifier(), reminder.value(QStringLiteral("id")).toInteger()) << id;
            EXPECT_EQ(local->reminder()->notes(), reminder.value(QStringLiteral("notes")).toString()) << id;
            EXPECT_EQ(local->reminder()->edited_since(), 0) << id;
        }
    }

    ProjectUpdaterLoop* projects = nullptr;
};
