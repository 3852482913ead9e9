#include "FuzzQuiet.h"

#include "exchange/proto/AlllistsBuilder.h"
#include "exchange/proto/TransferMessageError.h"

#include <QByteArray>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceLogging();
    return 0;
}

// Whatever reads must write back, and what is written must read back to the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        Alllists::parseFromData(bytes);
    } catch (const TransferMessageError&) {
    }

    AlllistsBuilder builder;
    try {
        builder.mergeFromData(bytes);
    } catch (const TransferMessageError&) {
        return 0;
    }
    const Alllists read = builder.buildPartial();
    const QByteArray written = read.data();
    // A failure to read our own bytes throws out of here, which the fuzzer reports.
    const Alllists reread = AlllistsBuilder().mergeFromData(written).buildPartial();
    if (reread.data() != written || reread.isInitialized() != read.isInitialized())
        std::abort();
    if (read.toBuilder().buildPartial().data() != written)
        std::abort();
    // The logging forms walk every field.
    read.description();
    read.dictionary();
    return 0;
}
