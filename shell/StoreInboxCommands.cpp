#include "shell/StoreInboxCommands.h"

#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "sync/QXRestManager.h"

StoreInboxCommands::StoreInboxCommands(MyDocument& document, QXRestManager& rest)
    : m_document(document), m_rest(rest)
{
}

TODOItem* StoreInboxCommands::addInboxItemWithTitle(const QString& title, const QString& icon, const QString& url,
                                                    const QString& notes)
{
    const QString name = title.trimmed();
    if (name.isEmpty())
        return nullptr;
    TODOItem* item = m_document.newItemForProject(nullptr, name, notes);
    if (!icon.isEmpty())
        item->setIcon(icon);
    if (!url.isEmpty())
        item->setMacResourceURL(url);
    m_rest.sendItemToServer(item);
    return item;
}
