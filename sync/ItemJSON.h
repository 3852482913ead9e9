#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>

class ObjectContext;
class TODOItem;

// The item forms of the REST API as the sync engine reads and writes them. Replies are read with
// the item read form into a scratch child of the main context, never into the main context itself.
class ItemJSON
{
public:
    // Reads the items under "objects" of a list reply (or a batch reply), in reply order, one
    // after the other into `server`, an item of a scratch context, and hands it to `each` before
    // reading the next. Returns how many items were read.
    static qsizetype readEach(const QJsonValue& reply, TODOItem& server, const std::function<void(TODOItem&)>& each);
    // The one item of a single reply, or nothing when the reply holds no item with a server id.
    static TODOItem* readOne(const QJsonValue& reply, ObjectContext* scratch);
    // The body of a POST or PUT. The project is always the one the item lies in now, so an item
    // moved between projects uploads its new project.
    static QJsonObject write(const TODOItem& item);
};
