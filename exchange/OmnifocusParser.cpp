/*
 * Streams through the XML once and sorts each piece of text by the elements open around it.
 * startElement() raises a flag, endElement() lowers it and characters() reads the flags, so they
 * have to be called in document order. Names and note texts add up in the notes, while a later
 * date replaces an earlier one.
 */
#include "exchange/OmnifocusParser.h"

#include <QDebug>
#include <QRegularExpression>
#include <QXmlStreamReader>

OmnifocusParser OmnifocusParser::parse(const QByteArray& xml)
{
    OmnifocusParser parser;
    QXmlStreamReader reader(xml);
    // Element names are then compared as written, prefix included, and an undeclared prefix is no
    // error.
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            parser.startElement(reader.qualifiedName());
            break;
        case QXmlStreamReader::EndElement:
            parser.endElement(reader.qualifiedName());
            break;
        case QXmlStreamReader::Characters:
            parser.characters(reader.text().toString());
            break;
        default:
            break;
        }
    }
    // An error also makes atEnd() true, which ends the loop; it is logged and the parser is
    // returned all the same.
    if (reader.hasError())
        qWarning() << "Task XML ends with an error:" << reader.errorString() << "at line" << reader.lineNumber();
    return parser;
}

void OmnifocusParser::startElement(QStringView name)
{
    if (name == u"context")
        m_onContext = true;
    else if (name == u"name")
        m_onName = true;
    else if (name == u"lit")
        m_onLit = true;
    else if (name == u"due")
        m_onDueDate = true;
    else if (name == u"start")
        m_onStartDate = true;
}

void OmnifocusParser::endElement(QStringView name)
{
    if (name == u"context")
        m_onContext = false;
    else if (name == u"name")
        m_onName = false;
    else if (name == u"lit")
        m_onLit = false;
    else if (name == u"due")
        m_onDueDate = false;
    else if (name == u"start")
        m_onStartDate = false;
}

void OmnifocusParser::characters(const QString& text)
{
    // The context is tested first because "name" occurs in both places: inside a context it is a
    // tag, elsewhere a task name.
    if (m_onContext && m_onName) {
        m_categories.append(text);
        qDebug().noquote() << QStringLiteral("Adding category/tag [%1]").arg(text);
    } else if (m_onContext) {
        // A context's other text is not part of the notes.
    } else if (m_onName) {
        m_notes += QStringLiteral("* %1\n").arg(text);
    } else if (m_onLit) {
        m_notes += QStringLiteral(" %1\n").arg(text);
    } else if (m_onDueDate) {
        m_dueDate = dateFromText(text);
        qDebug().noquote() << QStringLiteral("[%1] -> [%2]").arg(text, m_dueDate.toString(Qt::ISODateWithMs));
    } else if (m_onStartDate) {
        m_startDate = dateFromText(text);
        qDebug().noquote() << QStringLiteral("[%1] -> [%2]").arg(text, m_startDate.toString(Qt::ISODateWithMs));
    }
}

QDateTime OmnifocusParser::dateFromText(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})\\.(\\d{3})Z$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return {};
    auto number = [&match](int group) { return match.captured(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6), number(7));
    // The pattern checks only the digits' places, so "2018-13-04" with a valid time passes it and
    // is rejected here for its month.
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}
