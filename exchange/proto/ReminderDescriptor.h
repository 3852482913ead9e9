#pragma once

#include "exchange/proto/TransferMessage.h"

#include "transfer.pb.h"

class ReminderDescriptorBuilder;

// The reminder of an item. `idd`, `enabled`, `remindAllFollowers`, `reminderDate` and
// `repeatAfter` are required: each must be set, even to its default value, or the item, project
// and envelope holding the reminder cannot be built or read.
class ReminderDescriptor
    : public TransferMessage<ReminderDescriptor, quexel::transfer::ReminderDescriptor, ReminderDescriptorBuilder>
{
public:
    using TransferMessage::TransferMessage;
};
