// The JSON forms of files, tags and reminders, as the server sends them inside item and project
// replies and in the replies of the file and reminder requests.
#include "model/ItemFile.h"
#include "model/ItemReminder.h"
#include "model/ItemTag.h"
#include "model/JSONAttributes.h"
#include "model/ListTag.h"
#include "model/TODOItem.h"
#include "model/Utils.h"
#include "platform/ObjectMapping.h"

#include <QJsonObject>

namespace {

// The name is the only attribute and also the primary key, so a tag is identified by its text and
// not by a server id.
ObjectMapping tagMapping(const QString& entityName)
{
    ObjectMapping mapping(entityName);
    mapping.setPrimaryKey(QStringLiteral("name"));
    mapping.addAttributes({{"name", "name"}});
    return mapping;
}

// The file store's stamp of a file's content: UTC text with six fractional digits, read as whole
// seconds since 1970. Nothing for any other text.
std::optional<qint64> fileStampSeconds(const QString& text)
{
    // 19 characters of date and time, the point at index 19 and six digits make 26; a zone letter
    // at the end would make 27 and be refused.
    if (text.size() != 26 || text.at(19) != QLatin1Char('.'))
        return std::nullopt;
    // isDigit also accepts the digits of other scripts, hence the second test for plain ASCII.
    for (qsizetype i = 20; i < text.size(); ++i)
        if (!text.at(i).isDigit() || text.at(i).unicode() > 127)
            return std::nullopt;
    // The fraction is cut off, not rounded: .999999 still gives the second it belongs to.
    const QDateTime date = Utils::dateFormatter().dateFromString(text.left(19));
    if (!date.isValid())
        return std::nullopt;
    return date.toSecsSinceEpoch();
}

} // namespace

ObjectMapping ItemTag::defaultMapping()
{
    static const ObjectMapping mapping = tagMapping(entityName());
    return mapping;
}

ObjectMapping ListTag::defaultMapping()
{
    static const ObjectMapping mapping = tagMapping(entityName());
    return mapping;
}

// updateFrom reads these same keys by hand, so a key added here has to be added there as well.
ObjectMapping ItemFile::defaultMapping()
{
    static const ObjectMapping mapping = [] {
        ObjectMapping built(entityName());
        built.setPrimaryKey(QStringLiteral("idd"));
        built.addAttributes({{"filename", "filename"},
                             {"id", "idd"},
                             {"item", "item_uri"},
                             {"owner", "owner_uri"},
                             {"resource_uri", "resource_uri"},
                             {"size", "size"},
                             {"url", "url"}});
        built.addAttribute(AttributeMapping::number(QStringLiteral("timestamp"), QStringLiteral("timestamp")));
        return built;
    }();
    return mapping;
}

// A key missing from the reply leaves the stored value alone, while a JSON null clears it; the
// timestamp follows a stricter rule below.
void ItemFile::updateFrom(const QJsonObject& json, ObjectContext* context)
{
    // Returns whether the key was present, even with null, so that the caller can tell "cleared"
    // from "not sent".
    auto take = [&](const char* key, int attribute) {
        const auto found = json.constFind(QLatin1String(key));
        if (found == json.constEnd())
            return false;
        setValueAt(attribute, found->isNull() ? QVariant() : found->toVariant());
        return true;
    };
    take("id", iddAttribute);
    take("filename", filenameAttribute);
    // The link is renewed only when the reply names the key. An address without an id, or of an
    // item the context does not hold, unlinks the file.
    if (take("item", item_uriAttribute)) {
        const std::optional<qint64> itemID = Utils::idFromURI(item_uri());
        setItem(itemID ? TODOItem::findWithID(*itemID, context) : nullptr);
    }
    take("owner", owner_uriAttribute);
    take("resource_uri", resource_uriAttribute);
    take("size", sizeAttribute);
    // Null, a number or text in another form keeps the old timestamp, unlike the fields read
    // through take.
    const QJsonValue stamp = json.value(QLatin1String("timestamp"));
    if (stamp.isString())
        if (const std::optional<qint64> seconds = fileStampSeconds(stamp.toString()))
            setTimestamp(*seconds);
    take("url", urlAttribute);
}

// Built once on the first call. The timestamp and the date need a conversion of their own, so they
// are added apart from the plain name pairs.
ObjectMapping ItemReminder::defaultMapping()
{
    static const ObjectMapping mapping = [] {
        ObjectMapping built(entityName());
        built.setPrimaryKey(QStringLiteral("identifier"));
        built.addAttributes({{"id", "identifier"},
                             {"enabled", "enabled"},
                             {"notes", "notes"},
                             {"remind_all_followers", "remind_all_followers"},
                             {"repeat_after", "repeat_after"}});
        built.addAttribute(AttributeMapping::number(QStringLiteral("timestamp"), QStringLiteral("timestamp")));
        built.addAttribute(JSONAttributes::date(QStringLiteral("reminder_date"), QStringLiteral("reminder_date"), true));
        return built;
    }();
    return mapping;
}
