/*
 * Parses a text file of colour lines into a list and copies that list into the custom colour slots
 * that QColorDialog shares across the application.
 */
#include "shell/ColorList.h"

#include "ui/main/ColorHelpers.h"

#include <QColorDialog>
#include <QDebug>
#include <QFile>
#include <QRegularExpression>

bool ColorList::read(const QString& path, QList<NamedColor>* colors, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    // Cleared only once the file is open, so a failed read leaves the caller's list untouched.
    colors->clear();
    const QStringList lines = QString::fromLatin1(file.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString& line : lines) {
        if (line.isEmpty())
            continue;
        const QStringList fields = line.split(QLatin1Char(';'));
        if (fields.size() != 2)
            continue;
        if (const std::optional<QColor> color = ColorHelpers::colorWithString(fields.at(0)))
            colors->append({fields.at(1), *color});
    }
    return true;
}

void ColorList::loadColors(const QString& path)
{
    QList<NamedColor> colors;
    QString error;
    if (!read(path, &colors, &error)) {
        qWarning().noquote() << QStringLiteral("error while loading colors %1").arg(error);
        return;
    }
    // Bounded on both sides: colours beyond the dialog's slots are dropped, and with fewer colours
    // the remaining slots keep what they had.
    for (int slot = 0; slot < colors.size() && slot < QColorDialog::customCount(); ++slot)
        QColorDialog::setCustomColor(slot, colors.at(slot).color);
}
