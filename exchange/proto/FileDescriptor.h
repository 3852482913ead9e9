#pragma once

#include "exchange/proto/TransferMessage.h"

#include "transfer.pb.h"

class FileDescriptorBuilder;

// One file of an item on the file store. `idd` (the file's server id) is required: an item,
// project or envelope holding a file descriptor without it cannot be built or read.
class FileDescriptor : public TransferMessage<FileDescriptor, quexel::transfer::FileDescriptor, FileDescriptorBuilder>
{
public:
    using TransferMessage::TransferMessage;
};
