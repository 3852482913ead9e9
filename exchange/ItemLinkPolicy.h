#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// What opening an item's link does. Web, mail and the program's own links open directly; a
// file: link opens only an existing regular file that is neither executable nor a launcher
// entry; any other scheme asks the user first.
class ItemLinkPolicy
{
public:
    enum class Action {
        Nothing,       // no link, and the title is no "mailto:" address
        OpenDirectly,  // http, https, mailto, or a program link (routed to the item or project)
        OpenFile,      // a document on this machine, with its default application
        AskFirst,      // another scheme: open only when the user agrees
        RefuseFile,    // a file: link to a missing file, a folder, a program or a launcher entry
        ReportInvalid, // the link gives no usable URL
    };

    struct Decision
    {
        Action action = Action::Nothing;
        QUrl url;
    };

    // What the file system says about a linked path.
    struct FileFacts
    {
        bool isRegularFile = false; // exists and is a file (links followed)
        bool isExecutable = false;
        QString resolvedPath; // the path with links resolved
    };
    using FileFactsLookup = std::function<FileFacts(const QString& path)>;

    // Texts of the alerts for unusable links and of the question for other schemes.
    static inline const QString kInvalidLinkTitle = QStringLiteral("Invalid link or file path");
    static inline const QString kInvalidLinkMessage =
        QStringLiteral("This does not seem to be a valid link or file path: %1");
    static inline const QString kAskTitle = QStringLiteral("Open link?");
    static inline const QString kAskMessage =
        QStringLiteral("Do you want to open '%1' with the application registered for it?");

    // The decision for an item's link (trimmed) and title. An empty link opens the title when it
    // is a "mailto:" address holding "@" and "."; a link that is no URL is retried once with its
    // ASCII text percent-escaped. The caller first routes program links of items and projects and
    // opens a file of the item whose address the link holds, as the store knows them.
    static Decision decide(const QString& link, const QString& title, const FileFactsLookup& facts);

    // The facts of the path on this machine.
    static FileFacts factsOf(const QString& path);
};
