/*
 * Passes each new item's title, icon, link and notes to ItemAdder together with the held document
 * and REST manager, and returns its result.
 */
#include "shell/StoreInboxCommands.h"

#include "ui/main/ItemAdder.h"

StoreInboxCommands::StoreInboxCommands(MyDocument& document, QXRestManager& rest)
    : m_document(document), m_rest(rest)
{
}

TODOItem* StoreInboxCommands::addInboxItemWithTitle(const QString& title, const QString& icon, const QString& url,
                                                    const QString& notes)
{
    return ItemAdder::addInboxItemWithTitle(m_document, m_rest, title, icon, url, notes);
}
