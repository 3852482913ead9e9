#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QMimeData;

// What a start of the program was given, as a request for the copy that runs (this one or the one
// already running, over its instance socket):
//   quexel <link>                       "open" a "quexel" link
//   quexel <file or file address>       "file": a file opened with the program
//   quexel --add-to-inbox <text>        "inbox-text": the text as a new inbox item
//   quexel --add-to-inbox               the same with what was copied last (text, or the first file)
//   quexel --add-file-to-inbox <file>   "inbox-file": the file as a new inbox item
struct HandOver
{
    static constexpr const char* kAddToInboxOption = "--add-to-inbox";
    static constexpr const char* kAddFileToInboxOption = "--add-file-to-inbox";

    QString command;
    QString argument;

    // The request of the program's arguments (the program's name first); `copied` gives what was
    // copied last, asked only for --add-to-inbox without text. Nothing when there is no request.
    static std::optional<HandOver> fromArguments(const QStringList& arguments,
                                                 const std::function<const QMimeData*()>& copied);
};
