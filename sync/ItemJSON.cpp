#include "sync/ItemJSON.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/ObjectMapper.h"
#include "platform/ObjectMapping.h"

#include <QJsonArray>

namespace {

const ObjectMapping& listMapping()
{
    static const ObjectMapping mapping = [] {
        ObjectMapping built = TODOItem::defaultMapping();
        built.setRootKeyPath(QStringLiteral("objects"));
        return built;
    }();
    return mapping;
}

} // namespace

// The same `server` is refilled for each object, so `each` must take what it needs before it
// returns.
qsizetype ItemJSON::readEach(const QJsonValue& reply, TODOItem& server, const std::function<void(TODOItem&)>& each)
{
    ObjectMapper mapper(server.context());
    return mapper.readEach(reply, listMapping(), server,
                           [&each](ManagedObject& object) { each(static_cast<TODOItem&>(object)); });
}

TODOItem* ItemJSON::readOne(const QJsonValue& reply, ObjectContext* scratch)
{
    static const ObjectMapping mapping = TODOItem::defaultMapping();
    // A 409 body without "object" arrives here as an undefined value and ends in null.
    if (!reply.isObject())
        return nullptr;
    ObjectMapper mapper(scratch);
    auto* item = static_cast<TODOItem*>(mapper.readObject(reply.toObject(), mapping));
    // A server item always has its id; without one nothing usable was read.
    return item && item->isValidUniID() ? item : nullptr;
}

QJsonObject ItemJSON::write(const TODOItem& item)
{
    static const ObjectMapping mapping = TODOItem::defaultInverseMapping();
    QJsonObject json = ObjectMapper::write(item, mapping);
    // The cached server value serves only items without a local project.
    if (const TODOList* project = item.list()) {
        // Replaces any value the mapping wrote under this key: project id 42 gives
        // ["/api/v1/project/42/"].
        if (project->hasValueAt(TODOList::id_Attribute))
            json.insert(QStringLiteral("projects"),
                        QJsonArray{QStringLiteral("/api/v1/project/%1/").arg(project->id_())});
    }
    return json;
}
