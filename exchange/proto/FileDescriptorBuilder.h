#pragma once

#include "exchange/proto/FileDescriptor.h"
#include "exchange/proto/TransferMessageBuilder.h"

// Assembles a file descriptor.
class FileDescriptorBuilder : public TransferMessageBuilder<FileDescriptorBuilder, FileDescriptor>
{
public:
    using TransferMessageBuilder::TransferMessageBuilder;
};
