/*
 * Decodes each input as UTF-8, where invalid bytes become replacement characters, and looks for a
 * title in the text, dropping the result.
 */
#include "FuzzQuiet.h"

#include "exchange/HtmlTitleReader.h"

#include <QByteArray>
#include <QString>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HtmlTitleReader::titleOf(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
