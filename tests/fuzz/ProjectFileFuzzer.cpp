#include "FuzzQuiet.h"

#include "exchange/ProjectFileDecoder.h"

#include <QByteArray>
#include <QString>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const ProjectFileDecoder::Result result = ProjectFileDecoder::decode(bytes);
    if ((result.outcome == ProjectFileDecoder::Outcome::Parsed) != result.envelope.has_value())
        std::abort();
    // The Base64 reader also runs alone, on text the raw and hexadecimal attempts would take.
    ProjectFileDecoder::decodeBase64(QString::fromUtf8(bytes));
    return 0;
}
