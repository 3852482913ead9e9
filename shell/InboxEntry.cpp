#include "shell/InboxEntry.h"

#include "ui/main/InboxCommands.h"

#include <QDebug>
#include <QFileInfo>
#include <QUrl>

namespace {

// At most `length` code units of the text, one fewer where the cut would split a surrogate pair.
qsizetype cutPosition(const QString& text, qsizetype length)
{
    if (text.size() <= length)
        return text.size();
    return text.at(length - 1).isHighSurrogate() ? length - 1 : length;
}

} // namespace

InboxEntry::TitleAndNotes InboxEntry::titleAndNotes(const QString& text)
{
    const QString trimmed = text.trimmed();
    const QString firstLine = trimmed.section(QLatin1Char('\n'), 0, 0);
    TitleAndNotes result;
    result.title = firstLine.left(cutPosition(firstLine, kLongestTitle));
    // The title is where the text begins: the notes are what follows it.
    const QString rest = trimmed.mid(result.title.size());
    result.notes = rest.left(cutPosition(rest, kLongestNotes));
    return result;
}

InboxEntry::InboxEntry(InboxCommands& inbox, AskUploadFile askUploadFile, UploadFile uploadFile)
    : m_inbox(inbox), m_askUploadFile(std::move(askUploadFile)), m_uploadFile(std::move(uploadFile))
{
}

void InboxEntry::addNewItemFromText(const QString& text)
{
    const TitleAndNotes parts = titleAndNotes(text);
    // What the user wrote stays out of the log.
    qInfo().noquote() << QStringLiteral("Adding a text of %1 characters to the inbox").arg(text.size());
    m_inbox.addInboxItemWithTitle(parts.title, QString(), QString(), parts.notes);
    showNewItem();
}

void InboxEntry::addNewItemFromFiles(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    const QFileInfo file(paths.first());
    if (!file.exists() || file.isDir())
        return;
    const QString title = file.completeBaseName();
    TODOItem* item = m_inbox.addInboxItemWithTitle(title, QString(), QUrl::fromLocalFile(file.absoluteFilePath()).toString(),
                                                   QString());
    m_inbox.resetItemFilter();
    if (item && m_askUploadFile && m_askUploadFile(title) && m_uploadFile)
        m_uploadFile(item);
    if (!m_inbox.isShowingInbox())
        m_inbox.showInbox();
}

void InboxEntry::showNewItem()
{
    m_inbox.resetItemFilter();
    if (!m_inbox.isShowingInbox())
        m_inbox.showInbox();
}
