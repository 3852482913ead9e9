// Project files: export through the save panel, import of raw, hexadecimal and Base64 files, and
// what the user is told.
#include "ConverterFixture.h"

#include "exchange/ProjectFileCommands.h"
#include "exchange/ProjectFileDecoder.h"
#include "exchange/ProjectFilePanels.h"
#include "exchange/ProjectFileWindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Stands in for the main window. Tests set the two project lists, and the filter calls are noted
// in one list so that their order can be checked too.
class FakeWindow : public ProjectFileWindow
{
public:
    // value(0) gives a null pointer for an empty selection, which is how a test says that there is
    // no current project.
    TODOList* getSelectedProject() override { return selected.value(0); }
    QList<TODOList*> selectedProjects() override { return selected; }
    QList<TODOList*> arrangedProjects() override { return arranged; }
    void changeFiltersToNormal() override { calls.append(QStringLiteral("normal")); }
    void updateFilters() override { calls.append(QStringLiteral("update")); }
    void clearAllFilters() override { calls.append(QStringLiteral("clear")); }

    QList<TODOList*> selected;
    QList<TODOList*> arranged;
    QStringList calls;
};

// Answers each panel at once: the completion runs before the begin call returns. A test can
// therefore check the outcome on the line after the command, without an event loop.
class FakePanels : public ProjectFilePanels
{
public:
    void beginSaveSheet(const SavePanel& panel, std::function<void(std::optional<QUrl>)> completion) override
    {
        // Stored before the completion runs, so the request is on record whatever the completion
        // goes on to do.
        savePanels.append(panel);
        completion(saveAnswer);
    }
    void beginOpenPanel(const OpenPanel& panel, std::function<void(QList<QUrl>)> completion) override
    {
        openPanels.append(panel);
        completion(openAnswer);
    }
    void runAlert(const Utils::Alert& alert) override { alerts.append(alert); }

    // No value means that the user cancelled the save panel. This is the state at the start of
    // each test.
    std::optional<QUrl> saveAnswer;
    QList<QUrl> openAnswer;
    QList<SavePanel> savePanels;
    QList<OpenPanel> openPanels;
    QList<Utils::Alert> alerts;
};

QString alertText(const Utils::Alert& alert)
{
    return alert.messageText + QStringLiteral(" / ") + alert.informativeText;
}

} // namespace

class ProjectFileTest : public ConverterFixture
{
protected:
    // Opening for writing truncates, so a name can be used again with new content. The file is
    // closed when the function returns, which puts all the bytes on disk before an import reads
    // them.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder.file(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QByteArray readFile(const QString& path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // A store with one project of an open, a trashed and a deleted item, and an inbox item.
    TODOList* storeWithProject()
    {
        TODOList* p = project(QStringLiteral("Launch"), 31);
        p->setPassword(QStringLiteral("secret"));
        // Of these items, the open and the trashed one are expected in an export and the deleted
        // one is not. The last argument of the calls below is the state, 2 for trashed and 3 for
        // deleted.
        TODOItem* open = item(p, QStringLiteral("open"), 310, 1);
        open->setPrimitiveDueDate(utc(2040, 3, 3, 10));
        item(p, QStringLiteral("trashed"), 311, 2, 2);
        item(p, QStringLiteral("deleted"), 312, 3, 3);
        item(nullptr, QStringLiteral("inbox"), 313, 4);
        save();
        return p;
    }

    // Finds what an import added: projects with the same name that are other objects than the
    // original. The original must keep its name for this to work.
    QList<TODOList*> copiesOf(TODOList* original)
    {
        QList<TODOList*> copies;
        for (TODOList* p : all<TODOList>())
            if (p != original && p->name() == original->name())
                copies.append(p);
        return copies;
    }

    FakeWindow window;
    FakePanels panels;
    // Declared after window and panels because members are initialised in order of declaration,
    // and the commands are built from both.
    ProjectFileCommands commands{window, panels, converter};
};

TEST_F(ProjectFileTest, ExportedProjectImportsAsAnIndependentCopy)
{
    TODOList* original = storeWithProject();
    window.selected = {original};
    const QString path = folder.file(QStringLiteral("launch.qxgrid"));
    panels.saveAnswer = QUrl::fromLocalFile(path);

    // The fake panel answers at once, so the file is already written when this returns.
    commands.showSavePanel();

    ASSERT_EQ(panels.savePanels.size(), 1);
    const ProjectFilePanels::SavePanel& panel = panels.savePanels[0];
    EXPECT_EQ(panel.allowedFileTypes, QStringList{QStringLiteral("qxgrid")});
    EXPECT_EQ(panel.title, QStringLiteral("Export Project as QXGrid File"));
    EXPECT_EQ(panel.nameFieldLabel, QStringLiteral("Export Project as:"));
    EXPECT_EQ(panel.nameFieldStringValue, QStringLiteral("Launch"));
    EXPECT_FALSE(panel.showsTagField);
    // An export resets the filters first and refreshes the list second; the comparison covers the
    // order as well as the calls.
    EXPECT_EQ(window.calls, (QStringList{QStringLiteral("normal"), QStringLiteral("update")}));
    EXPECT_TRUE(panels.alerts.isEmpty());
    const QByteArray bytes = readFile(path);
    // A search of the raw bytes, so the password must not turn up in any field of the file.
    EXPECT_EQ(bytes.indexOf("secret"), -1);

    EXPECT_TRUE(commands.importURL(QUrl::fromLocalFile(path)));

    ASSERT_EQ(panels.alerts.size(), 1);
    EXPECT_EQ(alertText(panels.alerts[0]),
              QStringLiteral("Loaded data file / Finished loading new data. You have 1 new projects in your account."));
    EXPECT_EQ(panels.alerts[0].buttons, QStringList{QStringLiteral("Ok")});
    // The last entry, as the two calls from the export above are still in the list.
    EXPECT_EQ(window.calls.last(), QStringLiteral("clear"));

    const QList<TODOList*> copies = copiesOf(original);
    ASSERT_EQ(copies.size(), 1);
    TODOList* copy = copies[0];
    // The copy must not carry the original's 31, nor its items their 310 and 311, or the two could
    // no longer be told apart by ID.
    EXPECT_EQ(copy->id_(), 0);
    EXPECT_EQ(copy->edited_since(), 1);
    EXPECT_TRUE(copy->password().isNull());
    QMap<QString, TODOItem*> items;
    for (TODOItem* i : copy->contains())
        items.insert(i->name(), i);
    // QMap returns its keys sorted, so the order in which contains() lists the items does not
    // matter.
    EXPECT_EQ(items.keys(), (QStringList{QStringLiteral("open"), QStringLiteral("trashed")}));
    EXPECT_EQ(items[QStringLiteral("trashed")]->state(), 2);
    EXPECT_EQ(items[QStringLiteral("open")]->dueDate(), utc(2040, 3, 3, 10));
    for (TODOItem* i : copy->contains()) {
        EXPECT_EQ(i->serverID(), 0);
        EXPECT_EQ(i->edited_since(), 1);
    }
    // The original is untouched and the file's inbox item was not added.
    EXPECT_EQ(original->id_(), 31);
    // All three items are still there, the deleted one included.
    EXPECT_EQ(original->contains().size(), 3);
    EXPECT_EQ(document->getAllItemsForTODOList(nullptr, Predicate()).size(), 1);
}

TEST_F(ProjectFileTest, HexadecimalAndBase64TextImportLikeTheRawBytes)
{
    TODOList* original = storeWithProject();
    const QByteArray raw = converter.exportLists({original});
    QByteArray wrapped;
    const QByteArray base64 = raw.toBase64();
    // Cuts the text into lines of 60 characters with CRLF ends; the last line holds whatever is
    // left.
    for (qsizetype at = 0; at < base64.size(); at += 60)
        wrapped += base64.mid(at, 60) + "\r\n";
    // The same bytes in five spellings. Each must decode to exactly the raw bytes, so a decoder
    // has to tell hexadecimal from Base64 by content and put up with line ends, blank lines and
    // either case of hex digits.
    const struct
    {
        const char* name;
        QByteArray content;
    } files[] = {
        {"raw", raw},
        {"hex lower", raw.toHex() + "\n"},
        {"hex upper", raw.toHex().toUpper()},
        {"base64", base64},
        {"base64 wrapped with blank lines", "\n\n  " + wrapped + "\n \n"},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const auto decoded = ProjectFileDecoder::decode(file.content);
        ASSERT_EQ(decoded.outcome, ProjectFileDecoder::Outcome::Parsed);
        EXPECT_EQ(decoded.envelope->data(), raw);
    }

    EXPECT_TRUE(commands.importURL(QUrl::fromLocalFile(writeFile(QStringLiteral("hex.qxgrid"), raw.toHex()))));
    EXPECT_TRUE(commands.importURL(QUrl::fromLocalFile(writeFile(QStringLiteral("b64.qxgrid"), wrapped))));
    // Importing the same project twice gives two copies; the second import does not merge with the
    // first.
    EXPECT_EQ(copiesOf(original).size(), 2);
}

TEST_F(ProjectFileTest, FilesThatCannotBeReadOrDecodedAreReportedAndChangeNothing)
{
    TODOList* original = storeWithProject();
    const QByteArray raw = converter.exportLists({original});
    const QString support = QStringLiteral("Error loading data / Unexpected error loading file.. Contact us at "
                                           "support@quexel.app if you need help.");
    // Two kinds of failure with different messages. Content that cannot be turned into an envelope
    // gets the parser's own words, while text that decodes as Base64 into something else gets the
    // general one. For the last case, (size - 1) / 2 * 2 is the largest even number below the
    // size: 101 bytes become 100 and 100 become 98. At least one byte is lost, and an even count
    // of bytes gives hex digits in whole groups of four.
    const struct
    {
        const char* name;
        QByteArray content;
        QString alert;
    } cases[] = {
        {"text that is no encoding", "not a project file at all!",
         QStringLiteral("Error decoding data in file / Cannot decode data: InvalidProtocolBuffer: Invalid Tag")},
        {"binary that is no envelope", QByteArray("\xff\xfe\x07\x80", 4),
         QStringLiteral("Error decoding data in file / Cannot decode data: InvalidProtocolBuffer")},
        {"Base64 of something else", QByteArray("Hello, world, this is text").toBase64(), support},
        // Hexadecimal text of whole groups of four digits is also Base64 text.
        {"truncated hexadecimal read as Base64", raw.left((raw.size() - 1) / 2 * 2).toHex(), support},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so the count of one below belongs to this file alone.
        panels.alerts.clear();
        EXPECT_FALSE(commands.importURL(QUrl::fromLocalFile(writeFile(QStringLiteral("bad.qxgrid"), c.content))));
        ASSERT_EQ(panels.alerts.size(), 1);
        EXPECT_EQ(alertText(panels.alerts[0]), c.alert);
    }

    panels.alerts.clear();
    // Nothing was ever written under this name, so the read itself fails before any decoding, and
    // the alert must name the file.
    EXPECT_FALSE(commands.importURL(QUrl::fromLocalFile(folder.file(QStringLiteral("missing.qxgrid")))));
    ASSERT_EQ(panels.alerts.size(), 1);
    EXPECT_EQ(panels.alerts[0].messageText, QStringLiteral("Error reading data file"));
    EXPECT_TRUE(panels.alerts[0].informativeText.contains(QStringLiteral("missing.qxgrid")));

    EXPECT_TRUE(copiesOf(original).isEmpty());
    // The filters are cleared only when an import went through; after a failure the user's view
    // stays as it was.
    EXPECT_FALSE(window.calls.contains(QStringLiteral("clear")));
}

TEST_F(ProjectFileTest, AnEmptyFileImportsNothing)
{
    storeWithProject();
    const int before = int(all<TODOList>().size());
    // Zero bytes are a valid protocol buffer message with no fields, so this counts as a
    // successful import of 0 projects and not as a decoding error.
    EXPECT_TRUE(commands.importURL(QUrl::fromLocalFile(writeFile(QStringLiteral("empty.qxgrid"), QByteArray()))));
    ASSERT_EQ(panels.alerts.size(), 1);
    EXPECT_EQ(panels.alerts[0].informativeText,
              QStringLiteral("Finished loading new data. You have 0 new projects in your account."));
    EXPECT_EQ(all<TODOList>().size(), before);
}

TEST_F(ProjectFileTest, AFailedWriteIsReported)
{
    TODOList* original = storeWithProject();
    window.selected = {original};
    const QString folderInTheWay = folder.file(QStringLiteral("taken.qxgrid"));
    ASSERT_TRUE(QDir().mkdir(folderInTheWay));
    // Two ways for a write to fail: the parent folder does not exist, or a folder already has the
    // file's name.
    const QString targets[] = {folder.file(QStringLiteral("missing/launch.qxgrid")), folderInTheWay};
    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        panels.alerts.clear();
        window.calls.clear();
        panels.saveAnswer = QUrl::fromLocalFile(target);

        commands.showSavePanel();

        ASSERT_EQ(panels.alerts.size(), 1);
        EXPECT_EQ(panels.alerts[0].messageText, QStringLiteral("Error saving data file"));
        EXPECT_TRUE(panels.alerts[0].informativeText.startsWith(QStringLiteral("Cannot write file ") + target));
        // The same two calls as after a successful export, so a failed write does not leave the
        // filters in a different state.
        EXPECT_EQ(window.calls, (QStringList{QStringLiteral("normal"), QStringLiteral("update")}));
    }
    // The write must not have replaced the folder that was in its way.
    EXPECT_TRUE(QFileInfo(folderInTheWay).isDir());
}

TEST_F(ProjectFileTest, ExportCommandsAndTheirPanels)
{
    TODOList* shown = project(QStringLiteral("Shown"), 1);
    // A name made of three blanks, which is not empty but shows nothing to the user.
    TODOList* hidden = project(QStringLiteral("   "), 2);
    save();

    // No current project: nothing happens.
    commands.showSavePanel();
    EXPECT_TRUE(panels.savePanels.isEmpty());

    // A blank name is suggested as "Unnamed", leading blanks are kept; cancelling writes nothing.
    window.selected = {hidden};
    commands.showSavePanel();
    EXPECT_EQ(panels.savePanels.last().nameFieldStringValue, QStringLiteral("Unnamed"));
    // The new name is not saved first; the suggestion comes from the project in memory.
    hidden->setName(QStringLiteral("  Indented"));
    commands.showSavePanel();
    EXPECT_EQ(panels.savePanels.last().nameFieldStringValue, QStringLiteral("  Indented"));
    // Both panels were cancelled, as saveAnswer has no value yet. The filters are reset only once
    // a place to save has been chosen.
    EXPECT_TRUE(window.calls.isEmpty());

    // Export of all shown projects writes what the list arranges.
    window.arranged = {shown};
    const QString path = folder.file(QStringLiteral("All_data.qxgrid"));
    panels.saveAnswer = QUrl::fromLocalFile(path);
    commands.showSaveAllPanel();
    const ProjectFilePanels::SavePanel& panel = panels.savePanels.last();
    EXPECT_EQ(panel.title, QStringLiteral("Export All Projects as QXGrid File"));
    EXPECT_EQ(panel.nameFieldLabel, QStringLiteral("Export All Projects as:"));
    EXPECT_EQ(panel.nameFieldStringValue, QStringLiteral("All_data"));
    // Reads the file back as a message, so the check covers what is on disk and not what the
    // commands meant to write.
    const Alllists written = parse(readFile(path));
    ASSERT_EQ(written->todolist_size(), 1);
    EXPECT_EQ(written->todolist(0).name(), "Shown");
}

TEST_F(ProjectFileTest, ImportCommandOpensOnePanelForOneFile)
{
    TODOList* original = storeWithProject();
    // The argument is evaluated first, so the file exists before the panel offers it as the user's
    // choice.
    panels.openAnswer = {QUrl::fromLocalFile(writeFile(QStringLiteral("in.qxgrid"), converter.exportLists({original})))};

    commands.showWindowForImportQxgridFile();

    ASSERT_EQ(panels.openPanels.size(), 1);
    EXPECT_EQ(panels.openPanels[0].allowedFileTypes, QStringList{QStringLiteral("qxgrid")});
    EXPECT_FALSE(panels.openPanels[0].allowsMultipleSelection);
    EXPECT_EQ(copiesOf(original).size(), 1);
}

TEST(ProjectFileBase64, WhiteSpaceIsSkippedPaddingIgnoredAndBadLengthsRefused)
{
    // Without the line break these are eight characters, two groups of four. The padding sign
    // shortens the result from six bytes to the five of "hello".
    EXPECT_EQ(ProjectFileDecoder::decodeBase64(QStringLiteral("aGVs\nbG8=")), QByteArray("hello"));
    EXPECT_EQ(ProjectFileDecoder::decodeBase64(QStringLiteral(" aGk= ")), QByteArray("hi"));
    // Seven characters do not fill whole groups of four, so missing padding is refused and not
    // made up for. The next text has eight characters but one beyond ASCII, and is refused too.
    // The last one shows the contrast: four ASCII characters outside the alphabet pass as 4 * 6 =
    // 24 zero bits, which makes three zero bytes.
    EXPECT_EQ(ProjectFileDecoder::decodeBase64(QStringLiteral("aGVsbG8")), std::nullopt);
    EXPECT_EQ(ProjectFileDecoder::decodeBase64(QStringLiteral("aGVsbG\u00e9=")), std::nullopt);
    // A character outside the alphabet counts as zero bits.
    EXPECT_EQ(ProjectFileDecoder::decodeBase64(QStringLiteral("!!!!")), QByteArray(3, '\0'));
}
