#include "sync/ProjectJSON.h"

#include "model/TODOList.h"
#include "platform/ObjectMapper.h"
#include "platform/ObjectMapping.h"

QList<TODOList*> ProjectJSON::readList(const QJsonValue& reply, ObjectContext* scratch)
{
    // Built on the first call and reused; the root key path makes the mapper look under "objects"
    // in the reply.
    static const ObjectMapping mapping = [] {
        ObjectMapping listMapping = TODOList::defaultMapping();
        listMapping.setRootKeyPath(QStringLiteral("objects"));
        return listMapping;
    }();
    ObjectMapper mapper(scratch);
    QList<TODOList*> projects;
    for (ManagedObject* object : mapper.read(reply, mapping)) {
        auto* project = static_cast<TODOList*>(object);
        // Without its server id a project cannot be matched to anything in the store.
        if (project->isValidUniID())
            projects.append(project);
    }
    return projects;
}

TODOList* ProjectJSON::readOne(const QJsonValue& reply, ObjectContext* scratch)
{
    static const ObjectMapping mapping = TODOList::defaultMapping();
    if (!reply.isObject())
        return nullptr;
    ObjectMapper mapper(scratch);
    auto* project = static_cast<TODOList*>(mapper.readObject(reply.toObject(), mapping));
    // Null covers a reply that is no object, a failed read and a missing server id alike.
    return project && project->isValidUniID() ? project : nullptr;
}

QJsonObject ProjectJSON::write(const TODOList& project)
{
    static const ObjectMapping mapping = TODOList::defaultInverseMapping();
    QJsonObject json = ObjectMapper::write(project, mapping);
    // Replaces whatever the mapping wrote for "idd", so a project without a valid id goes out with
    // 0.
    if (!project.isValidUniID())
        json.insert(QStringLiteral("idd"), 0);
    return json;
}
