#pragma once

#include "sync/PollingStream.h"

#include <QJsonObject>

#include <functional>

class ItemMergeRules;
class QXRestManager;
class TODOItem;

// The merge of one page of a polled item list: the reply's "objects" are read in reply order, one
// after the other, into one scratch item of a child of the main context; each is matched with the
// local item of the same server id and passes the item merge rules before the next is read, all
// inside one merge bracket, and the notification sink hears of the merged items once the page is
// done.
class ItemPageMerge
{
public:
    using TakenCallback = std::function<void(qint64 serverID)>;

    ItemPageMerge(QXRestManager& manager, ItemMergeRules& rules);

    // `inbox` merges by the inbox rules. `taken` hears the server id of every object taken.
    PollingStream::Page merge(const QJsonObject& reply, bool inbox, const TakenCallback& taken = {});

private:
    QXRestManager& m_manager;
    ItemMergeRules& m_rules;
};
