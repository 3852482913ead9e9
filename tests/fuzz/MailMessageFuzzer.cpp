#include "FuzzQuiet.h"

#include "exchange/EncodedWordDecoder.h"
#include "exchange/MailMessageReader.h"
#include "exchange/QuotedPrintable.h"
#include "exchange/ZAVMimeEntity.h"

#include <QByteArray>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    MailMessageReader::read(bytes);
    for (const ZAVMimeEntity& attachment : ZAVMimeEntity::parse(bytes).attachmentBodyParts())
        attachment.filename();
    // The decoders also run alone, so inputs reach them without a valid message around them.
    EncodedWordDecoder::decode(bytes);
    QuotedPrintable::decode(bytes);
    return 0;
}
