/*
 * Reads the print options out of the user defaults into a plain snapshot and cuts notes to the
 * maximum it holds. Later changes to the defaults don't reach a snapshot already taken.
 */
#include "exchange/PrintOptions.h"

#include "platform/UserDefaults.h"

#include <algorithm>

const QString PrintOptions::kPrintQuadrant = QStringLiteral("kPrintQuadrant");
const QString PrintOptions::kPrintOwner = QStringLiteral("kPrintOwner");
const QString PrintOptions::kPrintIcon = QStringLiteral("kPrintIcon");
const QString PrintOptions::kPrintEffort = QStringLiteral("kPrintEffort");
const QString PrintOptions::kPrintDates = QStringLiteral("kPrintDates");
const QString PrintOptions::kPrintNotes = QStringLiteral("kPrintNotes");
const QString PrintOptions::kPrintNotesMaxCharacters = QStringLiteral("kPrintNotesMaxCharacters");
const QString PrintOptions::kPrintFooter = QStringLiteral("kPrintFooter");

PrintOptions PrintOptions::current(const UserDefaults& defaults)
{
    PrintOptions options;
    options.printQuadrant = defaults.boolValue(kPrintQuadrant);
    options.printOwner = defaults.boolValue(kPrintOwner);
    options.printIcon = defaults.boolValue(kPrintIcon);
    options.printEffort = defaults.boolValue(kPrintEffort);
    options.printDates = defaults.boolValue(kPrintDates);
    options.printNotes = defaults.boolValue(kPrintNotes);
    // A negative stored maximum becomes 0, so cutNotes gets no negative length from here.
    options.notesMaxCharacters = std::max<qint64>(0, defaults.integerValue(kPrintNotesMaxCharacters));
    options.printFooter = defaults.boolValue(kPrintFooter);
    return options;
}

PrintOptions PrintOptions::current()
{
    return current(UserDefaults::standardUserDefaults());
}

QString PrintOptions::cutNotes(const QString& notes) const
{
    if (notes.size() <= notesMaxCharacters)
        return notes;
    qsizetype length = qsizetype(notesMaxCharacters);
    // Cutting behind a high surrogate would leave half a character, so the cut moves back by one:
    // with a maximum of 3, "ab" followed by an emoji gives "ab...". A maximum of 0 turns non-empty
    // notes into "..." alone.
    if (length > 0 && notes.at(length - 1).isHighSurrogate())
        --length;
    return notes.left(length) + QStringLiteral("...");
}
