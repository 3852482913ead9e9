// The full sync's bytes through the converter: the local changes go up, a server envelope comes
// back into the store, and bytes that are no envelope are reported as unreadable.
#include "ConverterFixture.h"

#include "exchange/FullSyncConverter.h"

class FullSyncConverterTest : public ConverterFixture
{
};

TEST_F(FullSyncConverterTest, TheFullSyncTakesTheLocalChangesAndMergesTheServersEnvelope)
{
    FullSyncConverter fullSync(converter);
    TODOList* home = project(QStringLiteral("Home"), 2001);
    TODOItem* unsent = item(home, QStringLiteral("Call Bob"), 0, 7);
    unsent->setEdited_since(1);
    const QByteArray upload = fullSync.makeUpdatedDataForTransfer();
    EXPECT_FALSE(upload.isEmpty());

    // The envelope comes back from the server with the item known there.
    MyDocument other(folder.file(QStringLiteral("server.sqlite")));
    ASSERT_TRUE(other.isOpen());
    ProtoManager serverSide;
    serverSide.setDatamodel(&other);
    TODOList* serverProject = other.managedObjectContext()->insert<TODOList>();
    serverProject->setName(QStringLiteral("Office"));
    serverProject->setId_(2002);
    serverProject->setState(0);
    TODOItem* serverItem = other.managedObjectContext()->insert<TODOItem>();
    serverItem->setName(QStringLiteral("Write report"));
    serverItem->setServerID(1005);
    serverItem->setId_(3);
    serverItem->setState(0);
    serverProject->addContainsObject(serverItem);
    const QByteArray reply = serverSide.makeAllDataForTransfer();
    serverSide.setDatamodel(nullptr);

    QString reason;
    EXPECT_EQ(fullSync.mergeData(reply, &reason), FullSyncTransfer::MergeResult::Merged);
    EXPECT_TRUE(reason.isEmpty());
    ASSERT_NE(TODOList::findWithID(2002, context), nullptr);
    EXPECT_NE(TODOItem::findWithID(1005, context), nullptr);

    // Bytes that are no envelope change nothing and say why.
    EXPECT_EQ(fullSync.mergeData(QByteArray("\xff\xff\xff\x0f", 4), &reason), FullSyncTransfer::MergeResult::Unreadable);
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_NE(TODOList::findWithID(2002, context), nullptr);
}
