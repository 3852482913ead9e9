#pragma once

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>

#include <optional>

// Writes a screen capture as a PNG file that an item can point to: "Screen Shot <date>.png" in the
// program's private temporary folder, named after the time of the capture.
class ScreenshotFile
{
public:
    ScreenshotFile() = delete;

    // "Screen Shot 2024-03-05 at 4.07.09 PM.png" for that moment (English, whatever the user's locale).
    static QString fileName(const QDateTime& moment);
    // The path of the file written, or nothing (and a log line naming the path) when it could not be.
    static std::optional<QString> write(const QImage& picture, const QDateTime& moment = QDateTime::currentDateTime());
    // The file of a capture of one area. A cancelled capture brings no picture, and a capture is of one
    // area: anything else gives nothing.
    static std::optional<QString> writeCapture(const QList<QImage>& pictures,
                                               const QDateTime& moment = QDateTime::currentDateTime());
};
