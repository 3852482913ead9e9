/*
 * Hands each input unchanged to the calendar importer under a fixed file name; the result is
 * dropped, so findings are crashes and hangs.
 */
#include "FuzzQuiet.h"

#include "exchange/ICalendarImporter.h"

#include <QByteArray>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    ICalendarImporter::read(bytes, QStringLiteral("fuzz.ics"));
    return 0;
}
