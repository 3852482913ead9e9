#pragma once

#include <QString>

class UserDefaults;

// The user's print options, kept in the user defaults. The program only reads them: their first
// values come from the registered defaults and the print-options window changes them. An unset
// switch reads as off and an unset maximum as 0. E-mails share the dates and notes options.
struct PrintOptions
{
    static const QString kPrintQuadrant;           // group a project's items by quadrant
    static const QString kPrintOwner;              // owner avatar and user name
    static const QString kPrintIcon;               // item icons other than the default one
    static const QString kPrintEffort;             // effort as text
    static const QString kPrintDates;              // start, due, until and completion dates
    static const QString kPrintNotes;              // notes, cut to the maximum
    static const QString kPrintNotesMaxCharacters; // notes longer than this are cut, "..." added
    static const QString kPrintFooter;             // the footer line of every printout

    bool printQuadrant = false;
    bool printOwner = false;
    bool printIcon = false;
    bool printEffort = false;
    bool printDates = false;
    bool printNotes = false;
    qint64 notesMaxCharacters = 0;
    bool printFooter = false;

    // The options as they are set now.
    static PrintOptions current(const UserDefaults& defaults);
    static PrintOptions current();

    // Notes cut to the maximum with "..." appended when longer (never inside a surrogate pair).
    QString cutNotes(const QString& notes) const;
};
