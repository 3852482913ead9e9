#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>

class ObjectContext;
class TODOList;

// The project forms of the REST API as the sync engine reads and writes them. Replies are read with
// the project read form into a scratch child of the main context, never into the main context itself.
class ProjectJSON
{
public:
    // The projects under "objects" of a list reply, in reply order.
    static QList<TODOList*> readList(const QJsonValue& reply, ObjectContext* scratch);
    // The one project of a single reply, or nothing when the reply holds no project with a server id.
    static TODOList* readOne(const QJsonValue& reply, ObjectContext* scratch);
    // The body of a POST or PUT. A project the server does not know yet keeps its negative local id
    // in the store and is sent with "idd" 0, the server's sign of a new project.
    static QJsonObject write(const TODOList& project);
};
