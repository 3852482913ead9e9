/*
 * Stores, hands out, renames and deletes the files below "file/". An upload is parsed and checked
 * in full before any state changes, so a refused one leaves nothing behind. After a change to the
 * store, addUsedBytes adjusts the byte count of the signed-in user where the size matters, and
 * listFilesOfItem rebuilds the "files" array of the item from the store.
 */
#include "tests/fakeserver/FileStoreHandler.h"

#include "tests/fakeserver/CollectionReplies.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace fakeserver {

namespace {

// The nested object of a user that holds the quota: the largest single file, the total allowed
// and, under kUsed, the bytes taken so far.
const QString kProfile = QStringLiteral("user_profile");
const QString kUsed = QStringLiteral("used_upload_size");

// One part of the form. The filename is empty for a plain field, and the content is kept as the
// exact bytes sent.
struct FormPart
{
    QString name;
    QString filename;
    QByteArray content;
};

// The key must follow a semicolon or white space. Without that, looking for name would also match
// the end of filename="a.txt". An absent key gives an empty string.
QString dispositionValue(const QByteArray& headers, const QString& key)
{
    const QRegularExpression pattern(QStringLiteral("[;\\s]%1=\"([^\"]*)\"").arg(key),
                                     QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(headers));
    return match.hasMatch() ? match.captured(1) : QString();
}

// The parts of a multipart/form-data body; nothing when the body does not follow the format.
std::optional<QList<FormPart>> formParts(const FakeRequest& request)
{
    const QString contentType = QString::fromLatin1(request.header("Content-Type"));
    const QRegularExpression boundaryPattern(QStringLiteral("^multipart/form-data;.*boundary=\"?([^\";]+)\"?"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = boundaryPattern.match(contentType);
    if (!match.hasMatch())
        return std::nullopt;
    // The body puts two dashes before the boundary of the header: boundary=xyz is searched as
    // "--xyz".
    const QByteArray delimiter = "--" + match.captured(1).toLatin1();
    QList<FormPart> parts;
    qsizetype position = request.body.indexOf(delimiter);
    if (position < 0)
        return std::nullopt;
    // At the top of each round position stands on a delimiter. Two dashes after it end the body, a
    // line break starts another part, and anything else breaks the format.
    while (true) {
        position += delimiter.size();
        if (request.body.mid(position, 2) == "--")
            return parts;
        if (request.body.mid(position, 2) != "\r\n")
            return std::nullopt;
        position += 2;
        const qsizetype headersEnd = request.body.indexOf("\r\n\r\n", position);
        // The line break before a delimiter belongs to the delimiter, not to the content. If the
        // blank line found lies beyond it, this part has no end of headers and the body is
        // refused.
        const qsizetype next = request.body.indexOf("\r\n" + delimiter, position);
        if (headersEnd < 0 || next < 0 || headersEnd > next)
            return std::nullopt;
        const QByteArray headers = request.body.mid(position, headersEnd - position);
        FormPart part;
        part.name = dispositionValue(headers, QStringLiteral("name"));
        part.filename = dispositionValue(headers, QStringLiteral("filename"));
        // Skips the four bytes of the blank line. With headersEnd at 100 and next at 110, the
        // content is the 6 bytes from 104 on.
        part.content = request.body.mid(headersEnd + 4, next - headersEnd - 4);
        parts.append(part);
        // Steps over the line break, so that position is on the delimiter again as the loop
        // expects.
        position = next + 2;
    }
}

// The pointer leads into the list and is good only while the list lives unchanged. The first part
// of that name wins.
const FormPart* partNamed(const QList<FormPart>& parts, const QString& name)
{
    for (const FormPart& part : parts)
        if (part.name == name)
            return &part;
    return nullptr;
}

} // namespace

FileStoreHandler::FileStoreHandler(FakeServerState& state) : m_state(state) {}

QJsonObject FileStoreHandler::fileObject(const FakeStoredFile& file)
{
    return QJsonObject{{QStringLiteral("id"), file.id},
                       {QStringLiteral("filename"), file.filename},
                       {QStringLiteral("item"), file.itemUri},
                       {QStringLiteral("owner"), file.owner},
                       {QStringLiteral("resource_uri"), QStringLiteral("/api/v1/file/%1/").arg(file.id)},
                       {QStringLiteral("size"), qint64(file.content.size())},
                       {QStringLiteral("timestamp"), file.timestamp},
                       {QStringLiteral("url"), QStringLiteral("/api/v1/file/%1/file/").arg(file.id)}};
}

std::optional<FakeReply> FileStoreHandler::handle(const FakeRequest& request, const QStringList& segments)
{
    if (segments.value(0) != QLatin1String("file"))
        return std::nullopt;
    if (segments.size() == 1) {
        if (request.method != "POST")
            return FakeReply::error(405, QStringLiteral("file/ takes POST"));
        return upload(request);
    }
    const std::optional<qint64> id = CollectionReplies::idFromSegment(segments.value(1));
    // A malformed id or a path that is too long is left to other handlers, whereas a well-formed
    // id without a file gets 404 here.
    if (!id || segments.size() > 3)
        return std::nullopt;
    auto found = m_state.files.files.find(*id);
    if (found == m_state.files.files.end())
        return FakeReply::error(404, QStringLiteral("no such file %1").arg(*id));
    // Refers to the entry in the map itself, so rename changes the stored file directly and remove
    // must not use it once the entry is gone.
    FakeStoredFile& file = found.value();
    // Empty for "file/3001/", which means the file itself; "file/3001/file/" asks for its bytes.
    const QString action = segments.value(2);
    if (action.isEmpty() && request.method == "GET")
        return FakeReply::json(200, fileObject(file));
    if (action.isEmpty() && request.method == "DELETE")
        return remove(request, file);
    if (action == QLatin1String("file") && request.method == "GET") {
        FakeReply reply;
        reply.contentType = "application/octet-stream";
        reply.body = file.content;
        reply.headers.append({"Content-Disposition", "attachment; filename=\"" + file.filename.toUtf8() + '"'});
        return reply;
    }
    if (action == QLatin1String("rename") && request.method == "POST")
        return rename(request, file);
    return FakeReply::error(405, QStringLiteral("method not allowed on %1").arg(request.path));
}

FakeReply FileStoreHandler::upload(const FakeRequest& request)
{
    const std::optional<QList<FormPart>> parts = formParts(request);
    if (!parts)
        return FakeReply::error(400, QStringLiteral("the body must be multipart/form-data"));
    const FormPart* item = partNamed(*parts, QStringLiteral("item"));
    const FormPart* content = partNamed(*parts, QStringLiteral("content"));
    if (!item || !content || content->filename.isEmpty())
        return FakeReply::error(400, QStringLiteral("an upload needs the parts item and content"));
    const QString itemUri = QString::fromUtf8(item->content);
    const QStringList itemSegments = itemUri.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // "/api/v1/item/12/" splits into api, v1, item and 12, so the id is at index 3 and exactly
    // four segments are required. The item must also exist.
    const std::optional<qint64> itemId = CollectionReplies::idFromSegment(itemSegments.value(3));
    if (itemSegments.size() != 4 || itemSegments.value(2) != QLatin1String("item") || !itemId
        || !m_state.items.find(*itemId))
        return FakeReply::error(400, QStringLiteral("no such item: %1").arg(itemUri));

    FakeStoredFile* replaced = nullptr;
    // The part "id" is optional. With it the upload replaces that file, and an unknown id is
    // refused instead of creating a new file.
    if (const FormPart* idPart = partNamed(*parts, QStringLiteral("id"))) {
        const std::optional<qint64> id = CollectionReplies::idFromSegment(QString::fromUtf8(idPart->content));
        auto found = id ? m_state.files.files.find(*id) : m_state.files.files.end();
        if (found == m_state.files.files.end())
            return FakeReply::error(404, QStringLiteral("no such file to replace"));
        replaced = &found.value();
    }

    const QJsonObject user = m_state.sessions.user(request.sessionEmail);
    const QJsonObject profile = user.value(kProfile).toObject();
    const qint64 size = content->content.size();
    const qint64 freed = replaced ? replaced->content.size() : 0;
    const qint64 used = profile.value(kUsed).toInteger();
    // A replaced file gives its bytes back first: with 900 used, 300 freed and 350 new, 950 is
    // compared with the total. Missing limits read as 0, so a user without a profile can store
    // only empty files.
    if (size > profile.value(QStringLiteral("max_upload_size")).toInteger()
        || used - freed + size > profile.value(QStringLiteral("total_upload_size")).toInteger())
        return FakeReply::error(413, QStringLiteral("the file does not fit the quota"));

    // A replacement keeps its id. A new file takes the next number only here, after the checks, so
    // refused uploads use up no ids.
    FakeStoredFile file = replaced ? *replaced : FakeStoredFile{};
    if (!replaced)
        file.id = m_state.files.nextId++;
    file.filename = content->filename;
    file.itemUri = itemUri;
    file.owner = user.value(QStringLiteral("resource_uri")).toString();
    file.content = content->content;
    file.timestamp = qint64(m_state.clock.now());
    // The presence of the part counts, whatever its content.
    file.forcedOverwriteItemURL = partNamed(*parts, QStringLiteral("forceOverwriteItemURL")) != nullptr;
    m_state.files.files.insert(file.id, file);
    // Negative when the new content is smaller than the replaced one.
    addUsedBytes(request.sessionEmail, size - freed);
    listFilesOfItem(itemUri);
    return FakeReply::json(201, fileObject(file));
}

FakeReply FileStoreHandler::rename(const FakeRequest& request, FakeStoredFile& file)
{
    // A body that is not a JSON object, or a filename that is not a string, also ends up as an
    // empty name and gets 400.
    const QString name = request.json().object().value(QStringLiteral("filename")).toString();
    if (name.isEmpty())
        return FakeReply::error(400, QStringLiteral("a rename needs {\"filename\": name}"));
    file.filename = name;
    file.timestamp = qint64(m_state.clock.now());
    listFilesOfItem(file.itemUri);
    return FakeReply::json(200, fileObject(file));
}

FakeReply FileStoreHandler::remove(const FakeRequest& request, FakeStoredFile& file)
{
    // Size and item are copied first, because removing the entry destroys the file that the
    // reference leads to.
    const qint64 size = file.content.size();
    const QString itemUri = file.itemUri;
    m_state.files.files.remove(file.id);
    addUsedBytes(request.sessionEmail, -size);
    listFilesOfItem(itemUri);
    return FakeReply::empty(204);
}

// Rebuilds the whole array instead of patching it, so it becomes empty when the last file goes.
// Does nothing when the item no longer exists. The files come in order of their ids, as the map is
// sorted by key.
void FileStoreHandler::listFilesOfItem(const QString& itemUri)
{
    const std::optional<qint64> id = CollectionReplies::idFromSegment(itemUri.split(QLatin1Char('/'), Qt::SkipEmptyParts).value(3));
    std::optional<QJsonObject> item = id ? m_state.items.find(*id) : std::nullopt;
    if (!item)
        return;
    QJsonArray files;
    for (const FakeStoredFile& file : std::as_const(m_state.files.files))
        if (file.itemUri == itemUri)
            files.append(fileObject(file));
    item->insert(QStringLiteral("files"), files);
    m_state.items.seed(*item); // stored as it is now, version kept
}

void FileStoreHandler::addUsedBytes(const QString& email, qint64 delta)
{
    QJsonObject user = m_state.sessions.user(email);
    if (user.isEmpty())
        return;
    QJsonObject profile = user.value(kProfile).toObject();
    // Stops at zero: 100 used with a delta of -300 gives 0, not -200. JSON objects are copies, so
    // the profile has to go back into the user and the user back into the registry.
    profile.insert(kUsed, std::max<qint64>(0, profile.value(kUsed).toInteger() + delta));
    user.insert(kProfile, profile);
    m_state.sessions.setUser(user);
}

} // namespace fakeserver
