#pragma once

#include "exchange/DropTarget.h"

class InboxViewController;

// The inbox as the place where dropped content becomes items: each is a new inbox item, sent at
// once and selected; a title that is empty after trimming is refused.
class InboxDropTarget : public DropTarget
{
public:
    explicit InboxDropTarget(InboxViewController& inbox) : m_inbox(inbox) {}

    DroppedItemPtr addItem(const std::optional<QString>& title, const QString& icon, const std::optional<QString>& link,
                           const std::optional<QString>& notes) override;

private:
    InboxViewController& m_inbox;
};
