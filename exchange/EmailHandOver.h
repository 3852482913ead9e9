#pragma once

#include <QString>
#include <QUrl>

// Hands a message to the user's mail program: the HTML body goes to the clipboard, the text
// message travels as a mailto link opened by the desktop.
class EmailHandOver
{
public:
    virtual ~EmailHandOver() = default;

    virtual void copyHtmlToClipboard(const QString& html) = 0;
    // False when the desktop has no program for the link.
    virtual bool openMailtoLink(const QUrl& link) = 0;
};

// The desktop's clipboard and link handler.
class DesktopEmailHandOver : public EmailHandOver
{
public:
    void copyHtmlToClipboard(const QString& html) override;
    bool openMailtoLink(const QUrl& link) override;
};
