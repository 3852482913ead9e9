#pragma once

#include "exchange/DropTarget.h"
#include "exchange/FileUploadQueue.h"
#include "exchange/ImportSink.h"
#include "exchange/MailClientBridge.h"
#include "exchange/UploadQuestions.h"
#include "support/TestSupport.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace exchangetest {

inline QString dataPath(const QString& name)
{
    return testsupport::sourceDirectory() + QStringLiteral("/tests/exchange/data/") + name;
}

// A file that can't be opened gives the same empty array as an empty file, so a test should check
// that it got data.
inline QByteArray readData(const QString& name)
{
    QFile file(dataPath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Records the projects and items an import makes.
class RecordingImportSink : public ImportSink
{
public:
    struct Project
    {
        QString name;
        QList<ImportedItem> items;
    };

    void newProject(const QString& name) override { projects.append({name, {}}); }
    // An item belongs to the project announced last. Before the first newProject there is none, so
    // the item is refused and not recorded.
    bool newItem(const ImportedItem& item) override
    {
        if (projects.isEmpty())
            return false;
        projects.last().items.append(item);
        return true;
    }

    QList<Project> projects;
};

// An item made by a fake drop target; records what the handlers set on it.
class FakeItem : public DroppedItem
{
public:
    bool exists() const override
    {
        ++existenceChecks;
        return alive;
    }
    QString localId() const override { return id; }
    // No link and a null link look the same here; read currentLink to tell them apart.
    QString link() const override { return currentLink.value_or(QString()); }
    void setLink(const QString& link) override
    {
        currentLink = link;
        calls.append(QStringLiteral("link"));
    }
    void setNotes(const QString& text) override
    {
        notes = text;
        calls.append(QStringLiteral("notes"));
    }
    void markEdited() override
    {
        edited = true;
        calls.append(QStringLiteral("edited"));
    }
    void setDueDate(const QDateTime& date) override
    {
        dueDate = date;
        calls.append(QStringLiteral("due"));
    }
    void setStartDate(const QDateTime& date) override
    {
        startDate = date;
        calls.append(QStringLiteral("start"));
    }
    void addTag(const QString& name) override { tags.append(name); }

    bool alive = true;
    mutable int existenceChecks = 0; // how often a handler asked whether the item is still there
    QString id = QStringLiteral("1234");
    std::optional<QString> title;
    QString icon;
    std::optional<QString> currentLink;
    std::optional<QString> notes;
    bool edited = false;
    QDateTime dueDate;
    QDateTime startDate;
    QStringList tags;
    // Setter calls in the order they came, so a test can check the sequence. addTag leaves no
    // entry here, only in tags.
    QStringList calls;
};

// A quadrant or inbox that makes FakeItems, or refuses every item.
class FakeDropTarget : public DropTarget
{
public:
    // The values are written straight into the fields, so calls stays empty until a handler uses a
    // setter. The target shares ownership, which keeps an item readable after the handler has let
    // go of it.
    DroppedItemPtr addItem(const std::optional<QString>& title, const QString& icon,
                           const std::optional<QString>& link, const std::optional<QString>& notes) override
    {
        if (refuses)
            return nullptr;
        auto item = std::make_shared<FakeItem>();
        item->title = title;
        item->icon = icon;
        item->currentLink = link;
        item->notes = notes;
        items.push_back(item);
        return item;
    }

    bool refuses = false;
    std::vector<std::shared_ptr<FakeItem>> items;
};

// Answers upload questions from a script and records them.
class ScriptedQuestions : public UploadQuestions
{
public:
    bool askUploadFile(const QString& fileName) override
    {
        // Noted before the answer is worked out, so questions answered with no are listed too.
        asked.append(QStringLiteral("upload:") + fileName);
        // Yes needs both: answer set to false refuses every file, while refused picks out single
        // names.
        return answer && !refused.contains(fileName);
    }
    bool askUploadBigFile(const QString& fileName, qint64 sizeLimit) override
    {
        asked.append(QStringLiteral("big:%1:%2").arg(fileName).arg(sizeLimit));
        return answer && !refused.contains(fileName);
    }
    bool askLinkUploadedMessage() override
    {
        asked.append(QStringLiteral("link-uploaded"));
        return linkUploaded;
    }

    bool answer = true;
    QStringList refused; // file names answered with no
    bool linkUploaded = false;
    QStringList asked;
};

// Records queued uploads; tests finish them by hand.
class RecordingUploads : public FileUploadQueue
{
public:
    struct Upload
    {
        QString fileUrl;
        DroppedItemPtr item;
        std::function<void()> uploaded;
    };
    void uploadURLFile(const QString& fileUrl, const DroppedItemPtr& item, std::function<void()> uploaded) override
    {
        // Nothing is uploaded and the callback is not run. A test plays the finished upload by
        // calling uploaded itself; until then the entry keeps the item alive.
        queued.push_back({fileUrl, item, std::move(uploaded)});
    }
    std::vector<Upload> queued;
};

// A mail client that knows one message.
class FakeMailClient : public MailClientBridge
{
public:
    std::optional<QString> messageBody(const QString& messageId) override
    {
        // Lets messageBody run on another thread than the test. Set knownId and body before that
        // starts, and hold the mutex to read askedFor while calls may still come.
        QMutexLocker lock(&mutex);
        askedFor.append(messageId);
        if (messageId == knownId)
            return body;
        return std::nullopt;
    }
    QMutex mutex;
    QString knownId;
    QString body;
    QStringList askedFor;
};

} // namespace exchangetest
