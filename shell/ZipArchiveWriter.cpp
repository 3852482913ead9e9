#include "shell/ZipArchiveWriter.h"

#include <QDebug>
#include <QIODevice>

#include <zip.h>

#include <memory>

namespace {

struct SourceDeleter
{
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceDeleter>;

struct ArchiveDeleter
{
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveDeleter>;

// A regular file readable and writable by its owner only.
constexpr zip_uint32_t kOwnerOnlyFile = 0100600u << 16;
constexpr zip_uint64_t kCopyChunk = 1 << 16;

bool addEntry(zip_t* archive, const QByteArray& name, const QByteArray& content, const QDateTime& modified)
{
    // The archive reads the content when it is closed; the entry keeps it until then.
    SourcePtr data(zip_source_buffer(archive, content.constData(), zip_uint64_t(content.size()), 0));
    if (!data)
        return false;
    const zip_int64_t index = zip_file_add(archive, name.constData(), data.get(), ZIP_FL_ENC_UTF_8);
    if (index < 0)
        return false;
    data.release(); // the archive owns it now
    return zip_file_set_mtime(archive, zip_uint64_t(index), time_t(modified.toSecsSinceEpoch()), 0) == 0
        && zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, kOwnerOnlyFile) == 0;
}

bool copySource(zip_source_t* source, QIODevice& device)
{
    if (zip_source_open(source) < 0)
        return false;
    QByteArray chunk(qsizetype(kCopyChunk), Qt::Uninitialized);
    bool written = true;
    zip_int64_t read = 0;
    while (written && (read = zip_source_read(source, chunk.data(), kCopyChunk)) > 0)
        written = device.write(chunk.constData(), read) == read;
    zip_source_close(source);
    return written && read == 0;
}

} // namespace

void ZipArchiveWriter::addFile(const QString& name, const QByteArray& content, const QDateTime& modified)
{
    m_entries.append({name.toUtf8(), content, modified});
}

bool ZipArchiveWriter::write(QIODevice& device) const
{
    // The archive is made in memory and then copied to the device, which need not be seekable.
    zip_error_t error;
    zip_error_init(&error);
    const SourcePtr buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    ArchivePtr archive(buffer ? zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error) : nullptr);
    if (!archive) {
        qWarning() << "Cannot make a ZIP archive:" << zip_error_strerror(&error);
        zip_error_fini(&error);
        return false;
    }
    zip_error_fini(&error);
    zip_source_keep(buffer.get()); // the archive lets go of it when closed; the bytes are read after that

    for (const Entry& entry : m_entries) {
        if (!addEntry(archive.get(), entry.name, entry.content, entry.modified)) {
            qWarning() << "Cannot add" << entry.name << "to a ZIP archive:" << zip_strerror(archive.get());
            return false;
        }
    }
    if (zip_close(archive.get()) < 0) {
        qWarning() << "Cannot write a ZIP archive:" << zip_strerror(archive.get());
        return false;
    }
    archive.release(); // closing has freed it
    // An archive without files is never written.
    if (zip_source_is_deleted(buffer.get()))
        return false;
    return copySource(buffer.get(), device);
}
