/*
 * Parses each input as CSV bytes and passes the rows on to the spreadsheet importer under a fixed
 * name; results are dropped, so only crashes and hangs count.
 */
#include "FuzzQuiet.h"

#include "exchange/CsvReader.h"
#include "exchange/SpreadsheetImporter.h"

#include <QByteArray>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    SpreadsheetImporter::projectFromRows(CsvReader::readRows(bytes), QStringLiteral("fuzz.csv"));
    return 0;
}
