#include "FuzzQuiet.h"

#include "exchange/EncodedWordDecoder.h"
#include "exchange/MailMessageReader.h"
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
    // The decoders also run on the input alone, so it reaches them without a valid message around it.
    EncodedWordDecoder::decode(bytes);
    ZAVMimeEntity::parse("Content-Transfer-Encoding: quoted-printable\r\n\r\n" + bytes);
    return 0;
}
