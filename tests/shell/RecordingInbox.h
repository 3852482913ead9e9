#pragma once

#include "ui/main/InboxCommands.h"

#include <QList>
#include <QStringList>

namespace shelltest {

// Stands in for the main window's inbox: records what is asked of it. An add with a title that
// trims to nothing gives no item, as the window's does.
class RecordingInbox : public InboxCommands
{
public:
    struct Added
    {
        QString title;
        QString url;
        QString notes;
    };

    TODOItem* addInboxItemWithTitle(const QString& title, const QString&, const QString& url, const QString& notes) override
    {
        calls.append(QStringLiteral("add"));
        added.append({title, url, notes});
        // Any pointer will do: the callers only pass it on.
        return title.trimmed().isEmpty() ? nullptr : reinterpret_cast<TODOItem*>(this);
    }
    void resetItemFilter() override { calls.append(QStringLiteral("reset filter")); }
    bool isShowingInbox() const override { return showing; }
    void showInbox() override { calls.append(QStringLiteral("show inbox")); }
    void addScreenshotToInbox() override { calls.append(QStringLiteral("screenshot")); }
    void addFilesToInbox() override { calls.append(QStringLiteral("files")); }

    QList<Added> added;
    QStringList calls;
    bool showing = false;
};

} // namespace shelltest
