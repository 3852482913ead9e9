/*
 * Converts the server's state to and from one JSON object with a key for each kind of data.
 * Accounts, items, projects and templates convert themselves through toJson and loadJson; stored
 * files are converted here by filesToJson and loadFiles, which must agree on the key names. A new
 * field therefore needs both the writing and the reading side.
 */
#include "tests/fakeserver/program/ServerStateFile.h"

#include "tests/fakeserver/FakeServerState.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace fakeserver {

namespace {

// Writes the contents as Base64, since a JSON string holds text and not arbitrary bytes: the bytes
// "png" become "cG5n". The next id is kept beside the files.
QJsonObject filesToJson(const FakeFileStore& store)
{
    QJsonArray files;
    for (const FakeStoredFile& file : store.files) {
        files.append(QJsonObject{{QStringLiteral("id"), file.id},
                                 {QStringLiteral("filename"), file.filename},
                                 {QStringLiteral("item"), file.itemUri},
                                 {QStringLiteral("owner"), file.owner},
                                 {QStringLiteral("content"), QString::fromLatin1(file.content.toBase64())},
                                 {QStringLiteral("timestamp"), file.timestamp},
                                 {QStringLiteral("forced_overwrite_item_url"), file.forcedOverwriteItemURL}});
    }
    return QJsonObject{{QStringLiteral("next_id"), store.nextId}, {QStringLiteral("files"), files}};
}

// Replaces the store's files; a missing "files" key gives an empty array and so an empty store.
// Absent fields fall back to zero, empty or false.
void loadFiles(const QJsonObject& saved, FakeFileStore& store)
{
    store.files.clear();
    for (const QJsonValue& value : saved.value(QStringLiteral("files")).toArray()) {
        const QJsonObject object = value.toObject();
        FakeStoredFile file;
        file.id = object.value(QStringLiteral("id")).toInteger();
        file.filename = object.value(QStringLiteral("filename")).toString();
        file.itemUri = object.value(QStringLiteral("item")).toString();
        file.owner = object.value(QStringLiteral("owner")).toString();
        file.content = QByteArray::fromBase64(object.value(QStringLiteral("content")).toString().toLatin1());
        file.timestamp = object.value(QStringLiteral("timestamp")).toInteger();
        file.forcedOverwriteItemURL = object.value(QStringLiteral("forced_overwrite_item_url")).toBool();
        store.files.insert(file.id, file);
    }
    // The counter never moves backwards: with the store at 5, a saved 12 gives 12, while a saved 3
    // or no saved value leaves 5.
    store.nextId = std::max(saved.value(QStringLiteral("next_id")).toInteger(store.nextId), store.nextId);
}

} // namespace

bool ServerStateFile::load(FakeServerState& state, QString* error) const
{
    QFile file(m_path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    // Checked before the state is touched, so a file that fails to parse, an empty one included,
    // leaves the state as it was.
    if (!document.isObject()) {
        *error = parseError.errorString();
        return false;
    }
    const QJsonObject saved = document.object();
    state.sessions.loadJson(saved.value(QStringLiteral("accounts")).toObject());
    state.items.loadJson(saved.value(QStringLiteral("items")).toObject());
    state.projects.loadJson(saved.value(QStringLiteral("projects")).toObject());
    state.templates.loadJson(saved.value(QStringLiteral("templates")).toObject());
    loadFiles(saved.value(QStringLiteral("files")).toObject(), state.files);
    return true;
}

bool ServerStateFile::save(const FakeServerState& state, QString* error) const
{
    const QJsonObject saved{{QStringLiteral("accounts"), state.sessions.toJson()},
                            {QStringLiteral("items"), state.items.toJson()},
                            {QStringLiteral("projects"), state.projects.toJson()},
                            {QStringLiteral("templates"), state.templates.toJson()},
                            {QStringLiteral("files"), filesToJson(state.files)}};
    QSaveFile file(m_path);
    // The steps run in this order and the first failure ends them. Until commit succeeds the data
    // sits in a temporary file, so a failed save keeps the earlier file.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(saved).toJson()) < 0 || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace fakeserver
