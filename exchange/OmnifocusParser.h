#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// Reads the task XML that the task-manager application puts on its drags: the task names and
// note texts become notes lines, the context names become tags, and the due and start dates are
// taken over.
class OmnifocusParser
{
public:
    // Parses the UTF-8 bytes; XML that breaks off keeps what was read before the error.
    static OmnifocusParser parse(const QByteArray& xml);

    // One line per piece of text: "* <name>\n" for a task name, " <text>\n" for a note text.
    const QString& xmlParseString() const { return m_notes; }
    // The context names, in document order, duplicates kept.
    const QStringList& omniCategories() const { return m_categories; }
    // The last due and start dates read; invalid when none was read or the last did not read.
    const QDateTime& omniDueDate() const { return m_dueDate; }
    const QDateTime& omniStartDate() const { return m_startDate; }

    // "2018-05-04T17:00:00.000Z" (UTC, milliseconds required); invalid for any other form.
    static QDateTime dateFromText(const QString& text);

private:
    void startElement(QStringView name);
    void endElement(QStringView name);
    void characters(const QString& text);

    QString m_notes;
    QStringList m_categories;
    QDateTime m_dueDate;
    QDateTime m_startDate;
    bool m_onContext = false;
    bool m_onName = false;
    bool m_onLit = false;
    bool m_onDueDate = false;
    bool m_onStartDate = false;
};
