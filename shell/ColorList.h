#pragma once

#include <QColor>
#include <QList>
#include <QString>

// The program's own colours, offered in every colour dialog it opens (as the dialog's custom
// colours, in order). They come from the resource colors.txt: one colour a line, its text
// "{red, green, blue, alpha}", a semicolon, then its name.
class ColorList
{
public:
    struct NamedColor
    {
        QString key;
        QColor color;
    };

    // The colours of a file of that form: lines of another number of fields, or whose colour text
    // does not read, are skipped and take no place. False (with the reason) when it cannot be read.
    static bool read(const QString& path, QList<NamedColor>* colors, QString* error);
    // Reads the resource and hands its colours to the colour dialog; a resource that cannot be
    // read is logged and nothing changes.
    static void loadColors(const QString& path = QStringLiteral(":/quexel/colors.txt"));
};
