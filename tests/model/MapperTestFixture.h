/*
 * Sets up a store and two contexts, child on main, before each test, and offers helpers that parse
 * reply text, read it through a mapper into the child and look at the result.
 */
#pragma once

#include "tests/support/TestSupport.h"
#include "model/DataModel.h"
#include "platform/ObjectContext.h"
#include "platform/ObjectMapper.h"
#include "platform/PersistentStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

// A store on a fresh file, its main context and a scratch child context that replies are read into.
class MapperTestFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        store = PersistentStore::open(folder.file(QStringLiteral("store.sqlite")), todoListMacModel(), &error);
        ASSERT_TRUE(store) << error.toStdString();
        mainContext = std::make_unique<ObjectContext>(store);
        scratch = new ObjectContext(mainContext.get()); // owned by the main context
    }

    // A parse error is reported but does not stop the test, which goes on with an empty object.
    // Text that holds an array gives an empty object without a report.
    static QJsonObject json(const char* text)
    {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
        return document.object();
    }

    // The cast is unchecked, so T must be the class of the mapping's entity.
    template <class T> T* readOne(const QJsonObject& object, const ObjectMapping& mapping)
    {
        return static_cast<T*>(ObjectMapper(scratch).readObject(object, mapping));
    }

    template <class T> int countOf() const
    {
        return int(scratch->objectsOfEntity(T::entityName()).size());
    }

    static QStringList sortedKeys(const QJsonObject& object)
    {
        QStringList keys = object.keys();
        keys.sort();
        return keys;
    }

    // Members are destroyed in reverse order: the main context goes first, taking scratch with it,
    // then the store, and the folder last.
    testsupport::TempFolder folder;
    std::shared_ptr<PersistentStore> store;
    std::unique_ptr<ObjectContext> mainContext;
    ObjectContext* scratch = nullptr;
};
