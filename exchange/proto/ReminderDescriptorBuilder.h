#pragma once

#include "exchange/proto/ReminderDescriptor.h"
#include "exchange/proto/TransferMessageBuilder.h"

// Assembles a reminder descriptor.
class ReminderDescriptorBuilder : public TransferMessageBuilder<ReminderDescriptorBuilder, ReminderDescriptor>
{
public:
    using TransferMessageBuilder::TransferMessageBuilder;
};
