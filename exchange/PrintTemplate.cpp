#include "exchange/PrintTemplate.h"

#include "platform/ManagedObject.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLocale>
#include <QSet>

#include <kainjow/mustache.hpp>

#include <mutex>

// A static library's resources are not registered on their own (outside any namespace, as the
// registration macro requires).
static void initPrintResources()
{
    Q_INIT_RESOURCE(print);
}

static void registerPrintResources()
{
    static std::once_flag registered;
    std::call_once(registered, initPrintResources);
}

namespace {

using MustacheData = kainjow::mustache::data;

const QString kResourceFolder = QStringLiteral(":/quexel/print/");

MustacheData toData(const QVariant& value, const QSet<QString>& outerKeys);

// Store objects reach a template with their attribute values only (never their password), so that
// no relationship leads round in circles.
QVariantMap attributesOf(const ManagedObject& object)
{
    QVariantMap values;
    const EntityDescription& entity = object.entity();
    for (int index = 0; index < int(entity.attributes().size()); ++index) {
        const QString& name = entity.attribute(index).name;
        const QVariant value = object.valueAt(index);
        if (value.isValid() && name != QLatin1String("password"))
            values.insert(name, value);
    }
    return values;
}

// An entry of a list shadows the keys of the entries around it: a key that an outer entry has
// and the list entry lacks reads as false inside it. Without this an item without a start date
// would print its project's start date, and an item without a name its quadrant's name.
MustacheData objectData(const QVariantMap& map, const QSet<QString>& outerKeys, bool shadowOuterKeys)
{
    QSet<QString> innerKeys = outerKeys;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        innerKeys.insert(it.key());
    MustacheData object(MustacheData::type::object);
    if (shadowOuterKeys) {
        for (const QString& key : outerKeys) {
            if (!map.contains(key))
                object.set(key.toStdString(), MustacheData(false));
        }
    }
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.set(it.key().toStdString(), toData(it.value(), innerKeys));
    return object;
}

MustacheData listData(const QVariantList& list, const QSet<QString>& outerKeys)
{
    MustacheData result(MustacheData::type::list);
    for (const QVariant& element : list) {
        if (element.typeId() == QMetaType::QVariantMap)
            result.push_back(objectData(element.toMap(), outerKeys, true));
        else
            result.push_back(toData(element, outerKeys));
    }
    return result;
}

MustacheData toData(const QVariant& value, const QSet<QString>& outerKeys)
{
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<ManagedObject*>()) {
        const ManagedObject* object = value.value<ManagedObject*>();
        return object ? objectData(attributesOf(*object), outerKeys, false) : MustacheData(false);
    }
    if (type == QMetaType::fromType<QList<ManagedObject*>>()) {
        QVariantList objects;
        for (const ManagedObject* object : value.value<QList<ManagedObject*>>())
            objects.append(attributesOf(*object));
        return listData(objects, outerKeys);
    }
    switch (type.id()) {
    case QMetaType::UnknownType:
        return MustacheData(false);
    case QMetaType::Bool:
        return MustacheData(value.toBool());
    case QMetaType::QVariantMap:
        return objectData(value.toMap(), outerKeys, false);
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return listData(value.toList(), outerKeys);
    case QMetaType::QDateTime:
        return MustacheData(
            QLocale().toString(value.toDateTime().toLocalTime(), QStringLiteral("yyyy-MM-dd HH:mm")).toStdString());
    default:
        return MustacheData(value.toString().toStdString());
    }
}

// Every template of the partials folder can be included by its name ("{{> item}}").
void addPartials(MustacheData& root)
{
    const QDir folder(kResourceFolder + QStringLiteral("partials"));
    for (const QString& fileName : folder.entryList({QStringLiteral("*.mustache")}, QDir::Files)) {
        QFile file(folder.filePath(fileName));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const std::string text = file.readAll().toStdString();
        root.set(QFileInfo(fileName).completeBaseName().toStdString(),
                 MustacheData(kainjow::mustache::partial([text] { return text; })));
    }
}

} // namespace

std::optional<QString> PrintTemplate::render(const QString& templateName, const QVariantMap& data, QString* error)
{
    registerPrintResources();
    const auto fail = [error](const QString& reason) -> std::optional<QString> {
        if (error)
            *error = reason;
        return std::nullopt;
    };

    QFile file(kResourceFolder + templateName + QStringLiteral(".mustache"));
    if (templateName.isEmpty() || !file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("There is no print template named \"%1\"").arg(templateName));

    kainjow::mustache::mustache renderer(file.readAll().toStdString());
    if (!renderer.is_valid())
        return fail(QString::fromStdString(renderer.error_message()));
    MustacheData root = objectData(data, {}, false);
    addPartials(root);
    const std::string html = renderer.render(root);
    if (!renderer.is_valid())
        return fail(QString::fromStdString(renderer.error_message()));
    return QString::fromStdString(html);
}

QUrl PrintTemplate::resourceFolder()
{
    registerPrintResources();
    return QUrl(QStringLiteral("qrc") + kResourceFolder);
}
