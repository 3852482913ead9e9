#include "ExchangeTestSupport.h"

#include "exchange/EncodedWordDecoder.h"
#include "exchange/MailMessageReader.h"
#include "exchange/ZAVMimeEntity.h"

#include <gtest/gtest.h>

using exchangetest::readData;

TEST(MailMessage, QuotedPrintableDecodesToBytes)
{
    const struct
    {
        QByteArray encoded;
        QByteArray decoded;
    } cases[] = {
        // Escapes at the very start and in the last three characters, with a soft break between.
        {"=41bc=\r\ndef=3D", "Abcdef="},
        {"soft=\nbreak", "softbreak"},
        // A decoded "=" is never decoded again.
        {"=3D41", "=41"},
        {"lower =c3=a4 and upper =C3=A4", "lower \xc3\xa4 and upper \xc3\xa4"},
        // Not an escape: kept as written.
        {"a=ZZb", "a=ZZb"},
        {"ends with =4", "ends with =4"},
        {"=", "="},
    };
    for (const auto& c : cases) {
        const ZAVMimeEntity part = ZAVMimeEntity::parse("Content-Transfer-Encoding: Quoted-Printable\r\n\r\n" + c.encoded);
        EXPECT_EQ(part.bodyData(), c.decoded) << c.encoded.constData();
    }
}

TEST(MailMessage, EncodedWordsAreUndone)
{
    const struct
    {
        QByteArray header;
        QString text;
    } cases[] = {
        {"=?UTF-8?Q?J=C3=B6rg_M=C3=BCller?=", QStringLiteral("Jörg Müller")},
        {"=?utf-8?b?w5xiZXJzaWNodA==?=", QStringLiteral("Übersicht")},
        {"=?iso-8859-1?Q?Gr=FC=DFe?= aus Köln", QStringLiteral("Grüße aus Köln")},
        // White space between encoded words goes; a character split across two words is joined.
        {"=?UTF-8?B?w6E=?= =?UTF-8?B?w6k=?=", QStringLiteral("áé")},
        {"=?UTF-8?B?w6E=?=\r\n =?UTF-8?B?qQ==?=", QStringLiteral("á\uFFFD")},
        {"=?UTF-8?B?UXVhcnRhbHNiZXJpY2h0IMOc?=\r\n =?UTF-8?B?YmVyc2ljaHQ=?= (Q3)",
         QStringLiteral("Quartalsbericht Übersicht (Q3)")},
        {"Re: =?utf-8*de?Q?Termin?= morgen", QStringLiteral("Re: Termin morgen")},
        // Malformed or unknown words stay as written.
        {"=?no-such-charset?Q?abc?=", QStringLiteral("=?no-such-charset?Q?abc?=")},
        {"=?UTF-8?X?abc?=", QStringLiteral("=?UTF-8?X?abc?=")},
        {"=?UTF-8?Q?never closed", QStringLiteral("=?UTF-8?Q?never closed")},
        {"plain subject", QStringLiteral("plain subject")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodedWordDecoder::decode(c.header), c.text) << c.header.constData();
}

TEST(MailMessage, MultipartMessageGivesHeadersPartsAndAttachment)
{
    const ZAVMimeEntity message = ZAVMimeEntity::parse(readData(QStringLiteral("multipart.eml")));
    EXPECT_EQ(message.subject(), QStringLiteral("Quartalsbericht Übersicht (Q3)"));
    ASSERT_EQ(message.from().size(), 1);
    EXPECT_EQ(message.from()[0].label(), QStringLiteral("Jörg Müller"));
    EXPECT_EQ(message.from()[0].address(), QStringLiteral("joerg.mueller@example.de"));
    ASSERT_EQ(message.to().size(), 2);
    EXPECT_EQ(message.to()[1].mailbox(), QStringLiteral("anna"));
    EXPECT_EQ(message.to()[1].domain(), QStringLiteral("example.org"));
    EXPECT_EQ(message.messageId(), QStringLiteral("<20180504150000.12345@example.de>"));
    EXPECT_TRUE(message.cc().isEmpty());
    EXPECT_EQ(message.sender().mailbox(), std::nullopt);

    ASSERT_EQ(message.bodyParts().size(), 2);
    // The whole message, then the plain text and the HTML of the nested alternative.
    const QList<ZAVMimeEntity> all = message.allBodyParts();
    ASSERT_EQ(all.size(), 3);
    EXPECT_TRUE(all[1].contentType()->startsWith(QLatin1String("text/plain")));
    EXPECT_TRUE(all[2].bodyText().contains(QStringLiteral("Quartalsbericht für Q3")));

    const QList<ZAVMimeEntity> attachments = message.attachmentBodyParts();
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(attachments[0].filename(), QStringLiteral("Bericht Q3.pdf"));
    EXPECT_TRUE(attachments[0].bodyData().startsWith("%PDF-1.4"));
    EXPECT_EQ(all[1].filename(), std::nullopt);
}

TEST(MailMessage, FilenameOfAttachmentDisposition)
{
    const struct
    {
        QByteArray disposition;
        std::optional<QString> filename;
    } cases[] = {
        {"attachment; filename=\"report.pdf\"", QStringLiteral("report.pdf")},
        {"attachment;\r\n\tfilename=notes.txt", QStringLiteral("notes.txt")},
        {"ATTACHMENT; name=\"photo.jpg\"", QStringLiteral("photo.jpg")},
        {"attachment; filename=\"=?UTF-8?Q?Gr=C3=BC=C3=9Fe.txt?=\"", QStringLiteral("Grüße.txt")},
        {"attachment", std::nullopt},
        {"inline; filename=\"shown.png\"", std::nullopt},
    };
    for (const auto& c : cases) {
        const ZAVMimeEntity part = ZAVMimeEntity::parse("Content-Type: application/octet-stream\r\n"
                                                        "Content-Disposition: " + c.disposition + "\r\n\r\nbody\r\n");
        EXPECT_EQ(part.filename(), c.filename) << c.disposition.constData();
    }
}

TEST(MailMessage, PartStaysValidAfterItsMessageIsGone)
{
    QList<ZAVMimeEntity> parts;
    {
        const ZAVMimeEntity message = ZAVMimeEntity::parse(readData(QStringLiteral("multipart.eml")));
        parts = message.inlineBodyParts();
    }
    ASSERT_EQ(parts.size(), 2);
    // Reading the header again reaches into the parsed message.
    EXPECT_EQ(parts[0].valueForHeaderKey(QStringLiteral("Content-Transfer-Encoding")),
              QStringLiteral("Quoted-Printable"));
    EXPECT_TRUE(parts[1].isAttachment() == false);
}

TEST(MailMessage, NotesAreTheFirstPlainTextPartWithText)
{
    const struct
    {
        const char* file;
        QString notesStart;
        qsizetype length;
    } cases[] = {
        // Quoted-printable with mixed-case encoding name and a soft break; multi-byte characters
        // whole, line breaks as the decoder writes them.
        {"multipart.eml", QStringLiteral("Hallo zusammen,\nanbei der Quartalsbericht für Q3. Die Zahlen sind besser als erwartet."), -1},
        // Base64 in capitals, 25,000 characters: cut at 20,000.
        {"long-body.eml", QStringLiteral("Zeile mit Umlauten äöü und Text.\n"), MailMessageReader::kMaxNotesLength},
        // An empty first part and a plain-text attachment are passed over.
        {"attachment-first.eml", QStringLiteral("The real notes."), -1},
        // A single-part message is its own first part; Latin-1 read by its character set.
        {"latin1.eml", QStringLiteral("Viele Grüße aus Köln. Bis bald!"), -1},
    };
    for (const auto& c : cases) {
        const MailMessage message = MailMessageReader::read(readData(QString::fromLatin1(c.file)));
        ASSERT_TRUE(message.notes) << c.file;
        EXPECT_TRUE(message.notes->startsWith(c.notesStart)) << c.file << ": " << message.notes->left(120).toStdString();
        if (c.length >= 0) {
            EXPECT_EQ(message.notes->size(), c.length) << c.file;
        }
    }
}

TEST(MailMessage, ReaderGivesSubjectSenderAndDate)
{
    const MailMessage message = MailMessageReader::read(readData(QStringLiteral("latin1.eml")));
    EXPECT_EQ(message.subject, QStringLiteral("Grüße aus Köln"));
    EXPECT_EQ(message.sender.address(), QStringLiteral("hans@example.de"));
    EXPECT_EQ(message.date, QDateTime(QDate(2018, 5, 8), QTime(6, 0), Qt::UTC));
}

TEST(MailMessage, NotesLimitKeepsShortTextsAndWholeCharacters)
{
    const QString exact(MailMessageReader::kMaxNotesLength, QLatin1Char('x'));
    EXPECT_EQ(MailMessageReader::limitNotes(exact), exact);
    EXPECT_EQ(MailMessageReader::limitNotes(exact + QStringLiteral("y")), exact);
    // A character outside the basic plane is never cut in half.
    const QString emojiAtEdge = QString(MailMessageReader::kMaxNotesLength - 1, QLatin1Char('x')) + QStringLiteral("😀 tail");
    EXPECT_EQ(MailMessageReader::limitNotes(emojiAtEdge).size(), MailMessageReader::kMaxNotesLength - 1);
}

TEST(MailMessage, TextSurvivesAWrongLabelAMissingTypeAndAnMboxLine)
{
    const struct
    {
        const char* file;
        QString subject;
        QString notes;
    } cases[] = {
        // Labelled GB2312, which these bytes are not: read as UTF-8.
        {"wrong-charset.eml", QStringLiteral("Weekly notes"),
         QStringLiteral("Grüße — the body is UTF-8, whatever the label says.\r\n")},
        // No Content-Type: plain text.
        {"no-content-type.eml", QStringLiteral("No type given"), QStringLiteral("Plain words without a content type.\n")},
        // The separator line of a saved mailbox does not hide the header.
        {"mbox-from-line.eml", QStringLiteral("Saved from a mailbox"), QStringLiteral("The headers are still read.\n")},
    };
    for (const auto& c : cases) {
        const MailMessage message = MailMessageReader::read(readData(QString::fromLatin1(c.file)));
        EXPECT_EQ(message.subject, c.subject) << c.file;
        EXPECT_EQ(message.notes, c.notes) << c.file;
        EXPECT_EQ(message.date, QDateTime(QDate(2018, 5, 8), QTime(6, 0), Qt::UTC)) << c.file;
    }
    EXPECT_EQ(MailMessageReader::read(readData(QStringLiteral("mbox-from-line.eml"))).sender.address(),
              QStringLiteral("hans@example.de"));
}

TEST(MailMessage, BytesValidInNoCharacterSetReadAsLatin1)
{
    const QByteArray message = "Content-Type: multipart/mixed; boundary=\"x\"\r\n\r\n"
                               "--x\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nbad \xff\xfe bytes\r\n"
                               "--x\r\nContent-Type: text/plain; charset=utf-8\r\n\r\ngood text\r\n--x--\r\n";
    EXPECT_EQ(MailMessageReader::read(message).notes, QStringLiteral("bad \u00ff\u00fe bytes"));
    // A text without any header is a message of plain text.
    EXPECT_EQ(MailMessageReader::read("not a message at all").notes, QStringLiteral("not a message at all"));
    EXPECT_EQ(MailMessageReader::read("").notes, std::nullopt);
}

TEST(MailMessage, MalformedAddressGroupIsPassedOver)
{
    // Found by fuzzing: the mail library throws on this "To" value, which must cost only the
    // addresses, never the program.
    const ZAVMimeEntity message = ZAVMimeEntity::parse(readData(QStringLiteral("malformed-address-group.eml")));
    EXPECT_TRUE(message.to().isEmpty());
    EXPECT_FALSE(message.from().isEmpty());
    MailMessageReader::read(readData(QStringLiteral("malformed-address-group.eml")));
}
