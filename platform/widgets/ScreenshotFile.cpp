/*
 * Names and saves the picture of a capture: writeCapture() lets through a list of exactly one
 * picture, and write() joins the name from fileName() to the temporary folder.
 */
#include "platform/widgets/ScreenshotFile.h"

#include "platform/PrivateFolder.h"

#include <QDebug>
#include <QDir>
#include <QLocale>

QString ScreenshotFile::fileName(const QDateTime& moment)
{
    // Dots separate hours, minutes and seconds, as Windows allows no colon in a file name.
    return QStringLiteral("Screen Shot %1.png")
        .arg(QLocale::c().toString(moment, QStringLiteral("yyyy-MM-dd 'at' h.mm.ss AP")));
}

std::optional<QString> ScreenshotFile::write(const QImage& picture, const QDateTime& moment)
{
    const QString path = QDir(PrivateFolder::temporaryFolder()).filePath(fileName(moment));
    if (picture.isNull() || !picture.save(path, "PNG")) {
        qWarning().noquote() << QStringLiteral("Problem writing file to %1").arg(path);
        return std::nullopt;
    }
    return path;
}

std::optional<QString> ScreenshotFile::writeCapture(const QList<QImage>& pictures, const QDateTime& moment)
{
    if (pictures.size() != 1)
        return std::nullopt;
    return write(pictures.constFirst(), moment);
}
