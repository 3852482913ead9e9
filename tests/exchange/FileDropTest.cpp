/*
 * Checks what happens when a file or folder is dropped on a quadrant or inbox, and which paths
 * DropFolder accepts for writing and moving. A dropped file is handled within handleFile: an item
 * with a link is made, the upload question is asked, and a yes queues the upload. For a folder the
 * item is made the same way, but its files are offered later from the event loop, so those tests
 * wait for folderOffered. All files are made in a temporary folder.
 */
#include "ExchangeTestSupport.h"

#include "exchange/DropFolder.h"
#include "exchange/FileDropHandler.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

using namespace exchangetest;

namespace {

// Sets the length through resize instead of writing content, so even a file above the big file
// limit is quick to make. The parent folder must exist already; on failure the result is a null
// string.
QString makeFile(const QString& path, qint64 size = 4)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
        return {};
    return path;
}

std::unique_ptr<QMimeData> fileDrop(const QString& path)
{
    auto drop = std::make_unique<QMimeData>();
    drop->setUrls({QUrl::fromLocalFile(path)});
    return drop;
}

} // namespace

class FileDrop : public ::testing::Test
{
protected:
    testsupport::TempFolder folder;
    ScriptedQuestions questions;
    RecordingUploads uploads;
    // Built from questions and uploads, so it must stay declared after them: members are
    // constructed in the order of their declaration.
    FileDropHandler handler{questions, uploads};
    FakeDropTarget target;
};

TEST_F(FileDrop, FileBecomesLinkedItemAndIsOfferedForUpload)
{
    const QString path = makeFile(folder.file(QStringLiteral("Budget 2018.xlsx")));
    const DroppedItemPtr item = handler.handleFile(*fileDrop(path), &target);

    ASSERT_EQ(target.items.size(), 1u);
    EXPECT_EQ(item, target.items[0]);
    // The title is the file name without its extension, while the question shows the full name.
    EXPECT_EQ(target.items[0]->title, QStringLiteral("Budget 2018"));
    EXPECT_EQ(target.items[0]->icon, QStringLiteral("green_filecabinet128.png"));
    // The link is the fully encoded form, in which the space in the name is written as %20. The
    // upload gets the very same string.
    EXPECT_EQ(target.items[0]->link(), QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    EXPECT_EQ(questions.asked, QStringList{QStringLiteral("upload:Budget 2018.xlsx")});
    ASSERT_EQ(uploads.queued.size(), 1u);
    EXPECT_EQ(uploads.queued[0].fileUrl, target.items[0]->link());
}

TEST_F(FileDrop, BigFileWarningStartsAboveTheLimit)
{
    // A file of exactly 20000000 bytes still gets the ordinary question; one byte more brings the
    // warning, which also states the limit.
    makeFile(folder.file(QStringLiteral("exact.bin")), FileDropHandler::kBigFileLimit);
    makeFile(folder.file(QStringLiteral("over.bin")), FileDropHandler::kBigFileLimit + 1);
    handler.handleFile(*fileDrop(folder.file(QStringLiteral("exact.bin"))), &target);
    handler.handleFile(*fileDrop(folder.file(QStringLiteral("over.bin"))), &target);
    EXPECT_EQ(questions.asked, (QStringList{QStringLiteral("upload:exact.bin"), QStringLiteral("big:over.bin:20000000")}));
}

TEST_F(FileDrop, NothingAtThePathOrRefusedItemAsksNothing)
{
    EXPECT_EQ(handler.handleFile(*fileDrop(folder.file(QStringLiteral("gone.txt"))), &target), nullptr);
    // This time the file exists, so it is the refused item alone that stops the question.
    target.refuses = true;
    EXPECT_EQ(handler.handleFile(*fileDrop(makeFile(folder.file(QStringLiteral("a.txt")))), &target), nullptr);
    EXPECT_TRUE(questions.asked.isEmpty());
    EXPECT_TRUE(uploads.queued.empty());
}

TEST_F(FileDrop, RefusedUploadLeavesTheLinkOnly)
{
    questions.answer = false;
    handler.handleFile(*fileDrop(makeFile(folder.file(QStringLiteral("a.txt")))), &target);
    // Saying no affects only the upload; the item made before the question stays.
    ASSERT_EQ(target.items.size(), 1u);
    EXPECT_TRUE(uploads.queued.empty());
}

TEST_F(FileDrop, FolderOffersEachVisibleFileAndLinksTheLastUploaded)
{
    const QString dropped = folder.file(QStringLiteral("Project.files"));
    ASSERT_TRUE(QDir().mkpath(dropped + QStringLiteral("/sub")));
    makeFile(dropped + QStringLiteral("/a.txt"));
    makeFile(dropped + QStringLiteral("/b.txt"));
    makeFile(dropped + QStringLiteral("/c.txt"));
    makeFile(dropped + QStringLiteral("/.hidden"));
    makeFile(dropped + QStringLiteral("/sub/deep.txt"));
    // Refusing the last file by name shows that the item's link follows the last file accepted,
    // b.txt, and not the last one asked about.
    questions.refused = {QStringLiteral("c.txt")};
    // The spy must be connected before the drop, or it could miss the signal.
    QSignalSpy offered(&handler, &FileDropHandler::folderOffered);

    handler.handleFile(*fileDrop(dropped), &target);
    // Runs the event loop for up to five seconds. It counts only signals sent from now on, so the
    // test relies on the offer not being made inside handleFile.
    ASSERT_TRUE(offered.wait(5000));

    ASSERT_EQ(target.items.size(), 1u);
    EXPECT_EQ(target.items[0]->title, QStringLiteral("Project"));
    // One question per file; hidden entries and subfolders are skipped.
    EXPECT_EQ(questions.asked, (QStringList{QStringLiteral("upload:a.txt"), QStringLiteral("upload:b.txt"),
                                            QStringLiteral("upload:c.txt")}));
    ASSERT_EQ(uploads.queued.size(), 2u);
    const QString lastUploaded = QUrl::fromLocalFile(dropped + QStringLiteral("/b.txt")).toString(QUrl::FullyEncoded);
    EXPECT_EQ(uploads.queued[1].fileUrl, lastUploaded);
    // No uploaded callback has run in this test, so the link is already set when the upload is
    // queued.
    EXPECT_EQ(target.items[0]->link(), lastUploaded);
}

TEST_F(FileDrop, FolderOfDeletedItemIsNotOffered)
{
    const QString dropped = folder.file(QStringLiteral("Folder"));
    ASSERT_TRUE(QDir().mkpath(dropped));
    makeFile(dropped + QStringLiteral("/a.txt"));
    QSignalSpy offered(&handler, &FileDropHandler::folderOffered);

    handler.handleFile(*fileDrop(dropped), &target);
    // Falls between the drop and the event loop, the gap in which a user could delete the item.
    // The handler has to ask again whether it exists; the signal still comes, but without
    // questions.
    target.items[0]->alive = false;
    ASSERT_TRUE(offered.wait(5000));
    EXPECT_TRUE(questions.asked.isEmpty());
}

TEST(DropFolderNames, NamesFromADragStayInsideTheFolder)
{
    testsupport::TempFolder folder;
    const DropFolder drops(folder.path());
    // The temporary folder may itself be reached through a symbolic link, so the expected paths
    // start from the resolved one.
    const QString inside = QDir(folder.path()).canonicalPath();
    ASSERT_TRUE(QFile::link(QDir::tempPath(), folder.file(QStringLiteral("escape"))));

    // Only the last part of a name counts: "../../etc/passwd" becomes "passwd" inside the folder.
    // Names whose last part is empty, "." or ".." give no path.
    const struct
    {
        QString name;
        std::optional<QString> path;
    } cases[] = {
        {QStringLiteral("Report.eml"), inside + QStringLiteral("/Report.eml")},
        {QStringLiteral("../../etc/passwd"), inside + QStringLiteral("/passwd")},
        {QStringLiteral("/tmp/x.eml"), inside + QStringLiteral("/x.eml")},
        {QStringLiteral(".."), std::nullopt},
        {QStringLiteral("."), std::nullopt},
        {QStringLiteral("folder/"), std::nullopt},
        {QString(), std::nullopt},
        // A link inside that leads out is no place to write.
        {QStringLiteral("escape"), std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<QString> path = drops.fileForName(c.name);
        // Both sides are brought to the same absolute form, and nullopt is kept apart, so a
        // refused name can't pass as some path.
        EXPECT_EQ(path ? std::optional<QString>(QFileInfo(*path).absoluteFilePath()) : std::nullopt,
                  c.path ? std::optional<QString>(QFileInfo(*c.path).absoluteFilePath()) : std::nullopt)
            << c.name.toStdString();
    }
}

TEST(DropFolderNames, UploadedFileMovesIntoTheItemsFolder)
{
    testsupport::TempFolder folder;
    const DropFolder drops(folder.path());
    const QString file = makeFile(folder.file(QStringLiteral("Message.eml")));
    // The folder "4711" doesn't exist yet, so the move has to create it.
    ASSERT_TRUE(drops.moveIntoItemFolder(file, QStringLiteral("4711")));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(QFile::exists(folder.file(QStringLiteral("4711/Message.eml"))));
    // Only files of the folder move.
    EXPECT_FALSE(drops.moveIntoItemFolder(QDir::tempPath() + QStringLiteral("/elsewhere.eml"), QStringLiteral("4711")));
}
