/*
 * Decodes comma-separated bytes to UTF-8 and feeds them to libcsv, whose field and row callbacks
 * fill a RowCollector that lives for one call.
 */
#include "exchange/CsvReader.h"

#include "exchange/CharsetDecoder.h"

#include <QDebug>

#include <csv.h>

namespace {

struct RowCollector
{
    QList<QStringList> rows;
    QStringList current;
};

void onField(void* field, size_t length, void* data)
{
    auto* collector = static_cast<RowCollector*>(data);
    collector->current.append(QString::fromUtf8(static_cast<const char*>(field), qsizetype(length)));
}

void onRowEnd(int, void* data)
{
    auto* collector = static_cast<RowCollector*>(data);
    collector->rows.append(collector->current);
    collector->current.clear();
}

} // namespace

QList<QStringList> CsvReader::readRows(const QByteArray& bytes)
{
    // Parsing the text as UTF-8 lets one parser serve every character set the file may be in.
    const QByteArray utf8 = CharsetDecoder::decodeGuessing(bytes).toUtf8();

    csv_parser parser;
    if (csv_init(&parser, 0) != 0)
        return {};
    RowCollector collector;
    // On a parse error csv_parse consumes fewer bytes than it was given; the rows completed before
    // that point are still returned.
    if (csv_parse(&parser, utf8.constData(), size_t(utf8.size()), onField, onRowEnd, &collector)
        != size_t(utf8.size()))
        qWarning() << "CSV reading stopped:" << csv_strerror(csv_error(&parser));
    // Delivers the last row when the text has no final line break; without this call that row
    // would be missing.
    csv_fini(&parser, onField, onRowEnd, &collector);
    csv_free(&parser);
    return collector.rows;
}
