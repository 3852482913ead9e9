/*
 * These tests cover the HTML export from single characters up to the saved file: escaping and
 * decoding of text, colour values, the page for a whole project, and the save dialogue around it.
 * The fixture provides a project called "Launch", the view that holds it and a user interface that
 * records panels and alerts. Saving takes the project from the view, asks for a place and writes
 * the same page that listToHtml returns. Page fragments are compared literally, so blanks and line
 * breaks in the markup are part of what is fixed here.
 */
#include "PrintExportFixture.h"

#include "exchange/HtmlPageExport.h"
#include "exchange/HtmlText.h"

#include <QFile>

namespace {

using exporttest::ExportFixture;

class HtmlPageExportTest : public ExportFixture
{
protected:
    // Each call builds a new exporter on the shared view and user interface, so it works with
    // whatever the test has set in them by then.
    HtmlPageExport exporter() { return HtmlPageExport(view, userInterface); }
};

TEST(HtmlTextTest, MakeValidHTMLReplacesExactlyTheThirtyThreeCharacters)
{
    const QString escaped = QString::fromUtf8("\"&'<>ŒœŠšŸˆ˜\u2002\u2003\u2009\u200C\u200D\u200E\u200F–—‘’‚“”„†‡‰‹›€");
    // Several of these characters are invisible, so the count guards the literal against losing
    // one in an editor. Each takes a single UTF-16 unit, which makes size() the number of
    // characters.
    EXPECT_EQ(escaped.size(), 33);
    EXPECT_EQ(HtmlText::makeValidHTML(escaped),
              QStringLiteral("&quot;&amp;&apos;&lt;&gt;&OElig;&oelig;&Scaron;&scaron;&Yuml;&circ;&tilde;&ensp;&emsp;"
                             "&thinsp;&zwnj;&zwj;&lrm;&rlm;&ndash;&mdash;&lsquo;&rsquo;&sbquo;&ldquo;&rdquo;&bdquo;"
                             "&dagger;&Dagger;&permil;&lsaquo;&rsaquo;&euro;"));
    EXPECT_EQ(HtmlText::decodeEntities(HtmlText::makeValidHTML(escaped)), escaped);

    // Latin-1 letters, other symbols and spaces stay as they are.
    const QString untouched = QString::fromUtf8("aé ß©™\u00A0\u2022…\t\n/=;#%");
    // The bullet and the ellipsis have entity names in HTML too, but they are not in the replaced
    // set and pass through unchanged.
    EXPECT_EQ(HtmlText::makeValidHTML(untouched), untouched);
    // A null string has to come back null and not merely empty, which isNull() tells apart.
    EXPECT_TRUE(HtmlText::makeValidHTML(QString()).isNull());
}

TEST(HtmlTextTest, StripTagsAndDecodeEntities)
{
    EXPECT_EQ(HtmlText::stripTags(QStringLiteral("no tags\n here")), QStringLiteral("no tags\n here"));
    // Taking out the tags alone would leave "  a link", a line break and "b  ". The ends are
    // trimmed and the break becomes one blank, whereas the text without tags above keeps its
    // break.
    EXPECT_EQ(HtmlText::stripTags(QStringLiteral("  <p>a <a href=\"x\">link</a></p>\n<br>b  ")),
              QStringLiteral("a link b"));
    // Decimal 65 and hexadecimal 42 give "A" and "B", and an unknown name stays as written.
    // Decoding runs once only: "&amp;amp;" becomes "&amp;" and not "&", otherwise text that shows
    // an entity would change its meaning.
    EXPECT_EQ(HtmlText::decodeEntities(QStringLiteral("&lt;b&gt; &#65;&#x42; &nbsp;&unknown; &amp;amp;")),
              QString::fromUtf8("<b> AB \u00A0&unknown; &amp;"));
}

TEST_F(HtmlPageExportTest, PageHasFourColouredCellsAndAnEmptyQuadrantKeepsItsTitle)
{
    // The quadrant number counts from 0 while the ids in the page count from 1, so this item
    // appears under q1. Quadrants 1 and 3 stay empty.
    addItem(QStringLiteral("Write plan"), 0)->setDescriptionText(QStringLiteral("line 1\nline 2 & more"));
    addItem(QStringLiteral("Call Bob"), 2);
    const QString page = exporter().listToHtml(*project);

    EXPECT_TRUE(page.startsWith(QStringLiteral(
        "<html><head>    <meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\" />    <title >Launch</title>\n")));
    EXPECT_TRUE(page.contains(QStringLiteral("    #q1 { background:#ff0000; }\n    #q2 { background:#00ff00; }\n"
                                             "    #q3 { background:#0000ff; }\n    #q4 { background:#7f7f7f; }\n")));
    // The description keeps its line break as a plain newline, and only its "&" is escaped.
    EXPECT_TRUE(page.contains(QStringLiteral(
        "<body ><h2>Launch</h2><table><tr ><td class=\"qxsuperquadrant\" valign=\"top\" id=\"q1\"><b>Do Now</b><br>\n"
        "<table class=\"qxquadrant\"><tr><td class=\"qxitem\"><b>Write plan</b><br>\n<i>&nbsp;line 1\nline 2 &amp; more</i>"
        "</td></tr>\n</table></td>\n\n")));
    // Without items the quadrant still gets its title and an empty inner table, which keeps the
    // two by two layout intact.
    EXPECT_TRUE(page.contains(QStringLiteral(
        "<td class=\"qxsuperquadrant\" valign=\"top\" id=\"q2\"><b>Do Later</b><br>\n<table class=\"qxquadrant\"></table>"
        "</td></tr>\n\n")));
    EXPECT_TRUE(page.endsWith(QStringLiteral(
        "</td></tr></table><br>Generated with <a href=\"https://quexel.app\">Quexel</a>, by Vornhalt</body></html>\n")));
}

TEST_F(HtmlPageExportTest, NamesAndTitlesFromTheStoreAreEscaped)
{
    project->setName(QStringLiteral("<script>alert('p')</script>"));
    project->setTextSecondQuadrant(QStringLiteral("<i>Later</i>"));
    addItem(QStringLiteral("<img src=x onerror=alert(1)>"), 1);
    // Chained QString::arg calls search the text again each time, so a "%1" brought in by a name
    // could be replaced by a later value.
    addItem(QStringLiteral("%10 %11 %1"), 3);
    const QString page = exporter().listToHtml(*project);

    // The search leaves out the closing bracket so that a tag with attributes would be found as
    // well.
    EXPECT_FALSE(page.contains(QStringLiteral("<script")));
    EXPECT_FALSE(page.contains(QStringLiteral("<img")));
    // The page uses italic tags of its own for descriptions, so the check has to include the word
    // that follows.
    EXPECT_FALSE(page.contains(QStringLiteral("<i>Later")));
    EXPECT_TRUE(page.contains(QStringLiteral("<title >&lt;script&gt;alert(&apos;p&apos;)&lt;/script&gt;</title>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<b>&lt;i&gt;Later&lt;/i&gt;</b><br>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<b>&lt;img src=x onerror=alert(1)&gt;</b>")));
    // Texts that look like placeholders are not filled in again.
    EXPECT_TRUE(page.contains(QStringLiteral("<b>%10 %11 %1</b>")));
}

TEST(HtmlPageColourTest, ComponentsAreTruncatedToTwoHexDigits)
{
    EXPECT_EQ(HtmlPageExport::colorText(QColor(255, 0, 0)), QStringLiteral("#ff0000"));
    EXPECT_EQ(HtmlPageExport::colorText(QColor(127, 127, 127)), QStringLiteral("#7f7f7f"));
    // Half of 255 is 127.5, which is cut to 127 or 7f; rounding would give 80.
    EXPECT_EQ(HtmlPageExport::colorText(QColor::fromRgbF(0.5f, 0.5f, 0.5f)), QStringLiteral("#7f7f7f"));
    // Truncation could lose one step if a level came back from a fraction slightly too small, so
    // every level from 0 to 255 has to survive the round trip. The digits after "#" are the red
    // part, which is enough for a grey.
    for (int level = 0; level < 256; ++level)
        EXPECT_EQ(HtmlPageExport::colorText(QColor(level, level, level)).mid(1, 2).toInt(nullptr, 16), level);
    // The 1 needs its leading zero; without it the text would be one digit short and name no valid
    // colour.
    EXPECT_EQ(HtmlPageExport::colorText(QColor(1, 16, 254)), QStringLiteral("#0110fe"));
    EXPECT_EQ(HtmlPageExport::colorText(QColor::fromHsv(0, 255, 255)), QStringLiteral("#ff0000"));
}

TEST_F(HtmlPageExportTest, SaveWritesThePageWhereTheUserChose)
{
    // Letters outside ASCII show that the file is written as UTF-8, matching the charset the page
    // declares.
    addItem(QStringLiteral("Ünïcode ✓"), 0);
    userInterface.saveLocation = folder.file(QStringLiteral("launch.html"));
    ASSERT_TRUE(exporter().saveDocumentAsHTMLTo());

    ASSERT_EQ(userInterface.savePanels.size(), 1);
    EXPECT_EQ(userInterface.savePanels.first().title, QStringLiteral("Export as HTML"));
    EXPECT_EQ(userInterface.savePanels.first().nameFieldLabel, QStringLiteral("Export project as:"));
    EXPECT_EQ(userInterface.savePanels.first().proposedName, QStringLiteral("Launch"));
    EXPECT_EQ(userInterface.savePanels.first().fileType, QStringLiteral("html"));
    QFile file(userInterface.saveLocation);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), exporter().listToHtml(*project));
    EXPECT_TRUE(userInterface.alerts.isEmpty());
}

TEST_F(HtmlPageExportTest, CancelWritesNothingAndNoProjectAsksForOne)
{
    // No save location has been set, which the recording user interface treats as a cancelled
    // panel. The result is false, but no alert appears, since cancelling is no error.
    EXPECT_FALSE(exporter().saveDocumentAsHTMLTo());
    EXPECT_TRUE(userInterface.alerts.isEmpty());

    view.project = nullptr;
    EXPECT_FALSE(exporter().saveDocumentAsHTMLTo());
    ASSERT_EQ(userInterface.alerts.size(), 1);
    EXPECT_EQ(userInterface.alerts.first().messageText, QStringLiteral("Select a project first"));
    EXPECT_EQ(userInterface.alerts.first().informativeText,
              QStringLiteral("Select a project from the list on the left side panel."));
    EXPECT_EQ(userInterface.alerts.first().buttons, QStringList{QStringLiteral("Ok")});
    // The one panel comes from the cancelled call above. Without a project the export stops before
    // it asks for a place.
    EXPECT_EQ(userInterface.savePanels.size(), 1);
}

TEST_F(HtmlPageExportTest, FailedWriteIsReported)
{
    // The folder in this path is never created, so opening the file for writing fails after the
    // user has chosen.
    userInterface.saveLocation = folder.file(QStringLiteral("missing-folder/launch.html"));
    EXPECT_FALSE(exporter().saveDocumentAsHTMLTo());
    ASSERT_EQ(userInterface.alerts.size(), 1);
    EXPECT_EQ(userInterface.alerts.first().style, Utils::Alert::Style::Warning);
    EXPECT_TRUE(userInterface.alerts.first().informativeText.contains(userInterface.saveLocation));
}

} // namespace
