/*
 * Stores uploaded project templates and makes projects from them. An upload is a multipart form
 * that formParts cuts into named parts, from which upload builds the template record; instantiate
 * later copies that record's name and notes into a new project. The segments are read as relative
 * to the template resource, so the first one is the id, and each path through handle gives a
 * reply, never nullopt.
 */
#include "tests/fakeserver/TemplateHandler.h"

#include <QRegularExpression>

namespace fakeserver {

namespace {

// The key must follow the start of the text or a semicolon, so asking for name does not match
// inside filename="...". The value has to be quoted; without a match the result is empty.
QByteArray dispositionValue(const QByteArray& disposition, const QByteArray& key)
{
    const QRegularExpression pattern(QStringLiteral("(?:^|;)\\s*%1=\"([^\"]*)\"").arg(QString::fromLatin1(key)));
    return pattern.match(QString::fromUtf8(disposition)).captured(1).toUtf8();
}

} // namespace

TemplateHandler::TemplateHandler(FakeServerState& state) : m_state(state), m_templates(state, state.templates) {}

QMap<QString, TemplateHandler::FormPart> TemplateHandler::formParts(const FakeRequest& request)
{
    QMap<QString, FormPart> parts;
    // Accepts the boundary with or without quotes and ends it at a quote or a semicolon.
    const QRegularExpression boundaryPattern(QStringLiteral("boundary=\"?([^\";]+)\"?"));
    const QString contentType = QString::fromLatin1(request.header("Content-Type"));
    if (!contentType.startsWith(QLatin1String("multipart/form-data")))
        return parts;
    const QByteArray delimiter = "--" + boundaryPattern.match(contentType).captured(1).toLatin1();
    qsizetype start = request.body.indexOf(delimiter);
    while (start >= 0) {
        start += delimiter.size();
        // Two dashes right after the delimiter mark the end of the form.
        if (request.body.mid(start, 2) == "--")
            break;
        // The line break before a delimiter belongs to the delimiter, so searching for both
        // together keeps it out of the part's body. A part with no delimiter after it is dropped.
        const qsizetype next = request.body.indexOf("\r\n" + delimiter, start);
        if (next < 0)
            break;
        const QByteArray chunk = request.body.mid(start + 2, next - start - 2); // after the line break
        const qsizetype headersEnd = chunk.indexOf("\r\n\r\n");
        FormPart part;
        if (headersEnd >= 0) {
            // Splitting at the line feed leaves a carriage return on the lines, which trimmed
            // removes. Header names are lower-cased because their case carries no meaning.
            for (const QByteArray& line : chunk.left(headersEnd).split('\n')) {
                const qsizetype colon = line.indexOf(':');
                const QByteArray name = line.left(colon).trimmed().toLower();
                const QByteArray value = line.mid(colon + 1).trimmed();
                if (name == "content-disposition")
                    part.disposition = value;
                else if (name == "content-type")
                    part.contentType = value;
            }
            part.body = chunk.mid(headersEnd + 4);
        }
        // A later part with the same name replaces the earlier one.
        parts.insert(QString::fromUtf8(dispositionValue(part.disposition, "name")), part);
        // Skips the line break so that start is again at a delimiter, as the loop expects. With
        // the delimiter --X and next at 20, start becomes 22, and the following round moves it to
        // 25, just past the delimiter.
        start = next + 2;
    }
    return parts;
}

std::optional<FakeReply> TemplateHandler::handle(const FakeRequest& request, const QStringList& segments)
{
    if (segments.isEmpty()) {
        if (request.method == "GET")
            return m_templates.list(request, m_state.templates.objects());
        if (request.method == "POST")
            return upload(request);
        return FakeReply::error(405, QStringLiteral("template/ takes GET and POST"));
    }
    const std::optional<qint64> id = CollectionReplies::idFromSegment(segments.at(0));
    // One segment is the template itself; a second one may only be instantiate.
    if (!id || segments.size() > 2 || (segments.size() == 2 && segments.at(1) != QLatin1String("instantiate")))
        return FakeReply::error(404, QStringLiteral("no such template resource"));
    if (segments.size() == 2) {
        if (request.method != "GET")
            return FakeReply::error(405, QStringLiteral("template/<id>/instantiate/ takes GET"));
        return instantiate(request, *id);
    }
    if (request.method == "GET")
        return m_templates.read(*id);
    if (request.method == "DELETE")
        return m_templates.remove(*id);
    return FakeReply::error(405, QStringLiteral("template/<id>/ takes GET and DELETE"));
}

FakeReply TemplateHandler::upload(const FakeRequest& request)
{
    const QMap<QString, FormPart> parts = formParts(request);
    if (!parts.contains(QStringLiteral("name")) || !parts.contains(QStringLiteral("content")))
        return FakeReply::error(400, QStringLiteral("a template needs the parts name and content"));
    // The content is kept as hex text, since a JSON string cannot hold arbitrary bytes.
    QJsonObject object{{QStringLiteral("name"), QString::fromUtf8(parts.value(QStringLiteral("name")).body)},
                       {QStringLiteral("content"),
                        QString::fromLatin1(parts.value(QStringLiteral("content")).body.toHex())}};
    if (parts.contains(QStringLiteral("notes")))
        object.insert(QStringLiteral("notes"), QString::fromUtf8(parts.value(QStringLiteral("notes")).body));
    return FakeReply::json(201, m_state.templates.create(object, request.sessionEmail));
}

FakeReply TemplateHandler::instantiate(const FakeRequest& request, qint64 id)
{
    const std::optional<QJsonObject> found = m_state.templates.find(id);
    if (!found)
        return FakeReply::error(404, QStringLiteral("no template %1").arg(id));
    // A template without notes gives an undefined value here, and QJsonObject leaves such a key
    // out.
    QJsonObject project{{QStringLiteral("name"), found->value(QStringLiteral("name"))},
                        {QStringLiteral("notes"), found->value(QStringLiteral("notes"))},
                        {QStringLiteral("state"), 0}};
    if (request.query.hasQueryItem(QStringLiteral("starting_date"))) {
        bool whole = false;
        // The conversion fails for an empty value, a fraction such as 1.5 or other text, and the
        // request then ends before a project is created.
        const qint64 startingDate = request.queryValue(QStringLiteral("starting_date")).toLongLong(&whole);
        if (!whole)
            return FakeReply::error(400, QStringLiteral("starting_date must be whole seconds since 1970"));
        project.insert(QStringLiteral("startDate"), startingDate);
    }
    // Although the method is GET, each call creates another project, under the caller's e-mail.
    return FakeReply::json(200, m_state.projects.create(project, request.sessionEmail));
}

} // namespace fakeserver
