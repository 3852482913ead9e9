/*
 * Builds an email from an item, a selection, a quadrant or the whole project and hands it to the
 * mail program. Each command produces two bodies, HTML and plain text, and ends in sendEmailBody.
 * The HTML goes to the clipboard for pasting, because a mailto link can carry only plain text; the
 * text body goes into that link. Names are escaped on the way into HTML, and mailtoLink undoes
 * such escaping for the subject and text.
 */
#include "exchange/EmailExport.h"

#include "exchange/EmailHandOver.h"
#include "exchange/ExportUserInterface.h"
#include "exchange/HtmlText.h"
#include "exchange/PrintOptions.h"
#include "exchange/ProjectViewSource.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/Utils.h"
#include "platform/UserDefaults.h"

#include <QDebug>
#include <QLocale>

namespace {

// Quadrants are numbered 0 to 3; the commands refuse an index outside that range.
constexpr int kQuadrantCount = 4;

// Nothing is added at 0 percent; at 40 the result is " (40% complete)".
QString completionSuffix(const TODOItem& item)
{
    const int percentage = item.completionPercentage();
    return percentage >= 1 ? QStringLiteral(" (%1% complete)").arg(percentage) : QString();
}

} // namespace

EmailExport::EmailExport(const ProjectViewSource& view, ExportUserInterface& userInterface, EmailHandOver& handOver,
                         const UserDefaults& defaults)
    : m_view(view), m_userInterface(userInterface), m_handOver(handOver), m_defaults(defaults)
{
}

// ---- Commands ----

bool EmailExport::emailCurrentList()
{
    const TODOList* project = m_view.selectedProject();
    if (!project) {
        qWarning() << "ERROR: Can only one list at a time";
        return false;
    }
    return sendEmailBody(emailBodyFromList(), emailTextBodyFromList(true), HtmlText::makeValidHTML(project->name()));
}

// Returns false without a selected project or for a quadrant outside 0 to 3. An empty quadrant is
// still sent, as a heading with no entries.
bool EmailExport::emailFromQuadrant(int quadrant)
{
    const TODOList* project = m_view.selectedProject();
    if (!project || quadrant < 0 || quadrant >= kQuadrantCount)
        return false;
    const QList<TODOItem*> items = m_view.arrangedItems(quadrant);
    const QString title = m_view.quadrantName(quadrant);
    return sendEmailBody(emailBodyFromQuadrant(items, title), emailTextBodyFromQuadrant(items, title, false),
                         QStringLiteral("%1: %2").arg(project->name(), title));
}

// The selection is taken from the active quadrant only. An empty selection is refused further on,
// in emailItems.
bool EmailExport::emailSelectedItems()
{
    const TODOList* project = m_view.selectedProject();
    const int quadrant = m_view.activeQuadrant();
    if (!project || quadrant < 0 || quadrant >= kQuadrantCount)
        return false;
    return emailItems(m_view.selectedItems(quadrant), HtmlText::makeValidHTML(project->name()));
}

// Needs no selected project, as the item alone supplies the subject and both bodies.
bool EmailExport::emailCurrentItem(const TODOItem* item)
{
    if (!item) {
        qInfo() << "Got an item of type" << "none";
        return false;
    }
    return sendEmailBody(emailBodyFromItem(*item), emailTextBodyFromItem(*item, true),
                         HtmlText::makeValidHTML(item->name()));
}

// Sends a selection, with a text body derived from the HTML one, so both follow the same print
// options. An empty list or a null title is refused.
bool EmailExport::emailItems(const QList<TODOItem*>& items, const QString& title)
{
    if (items.isEmpty() || title.isNull())
        return false;
    const QString body = emailBodyFromItems(items);
    // One item gives "Project: Item name", three give "Project: 3 items". The count is turned into
    // a string because arg() would take a number in second place as a field width.
    const QString subject = items.size() == 1 ? QStringLiteral("%1: %2").arg(title, items.first()->name())
                                              : QStringLiteral("%1: %2 items").arg(title, QString::number(items.size()));
    return sendEmailBody(body, htmlToAscii(body), subject);
}

// ---- HTML bodies ----

QString EmailExport::emailBodyFromItem(const TODOItem& item) const
{
    QString block = QStringLiteral("<b>%1</b>").arg(HtmlText::makeValidHTML(item.name())) + completionSuffix(item);

    const PrintOptions options = PrintOptions::current(m_defaults);
    const QDateTime start = item.startDate();
    const QDateTime due = item.dueDate();
    const QString notes = item.descriptionText();
    const bool showDates = options.printDates && (start.isValid() || due.isValid());
    const bool showNotes = options.printNotes && !notes.isEmpty();
    // Stops here so that an item with nothing to show does not get an empty list.
    if (!showDates && !showNotes)
        return block;

    block += QStringLiteral("<ul>\n");
    if (options.printDates) {
        if (start.isValid())
            block += QStringLiteral("<li>Start %1\n").arg(formatDate(start));
        if (due.isValid())
            block += QStringLiteral("<li>Due %1\n").arg(formatDate(due));
    }
    if (showNotes) {
        // The notes are cut before escaping, so that a cut cannot split an entity such as "&amp;".
        // The line breaks are replaced after it, or the "<br>" tags would themselves be escaped.
        QString escaped = HtmlText::makeValidHTML(options.cutNotes(notes));
        escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        block += QStringLiteral("<li>Description: ") + escaped;
    }
    block += QStringLiteral("</ul>\n");
    return block;
}

QString EmailExport::emailBodyFromQuadrant(const QList<TODOItem*>& items, const QString& title) const
{
    // Upper-casing comes before escaping; the other way round "&amp;" would turn into "&AMP;".
    QString body = QStringLiteral("<br><b>%1:</b>\n<ol>\n").arg(HtmlText::makeValidHTML(title.toUpper()));
    for (const TODOItem* item : items)
        body += QStringLiteral("<li>%1</li>\n").arg(emailBodyFromItem(*item));
    body += QStringLiteral("</ol>\n");
    return body;
}

QString EmailExport::emailBodyFromList() const
{
    QString body;
    for (int quadrant = 0; quadrant < kQuadrantCount; ++quadrant)
        body += emailBodyFromQuadrant(m_view.arrangedItems(quadrant), m_view.quadrantName(quadrant));
    return body;
}

// A single item stands alone without a list around it. The caller, emailItems, has already turned
// away an empty list.
QString EmailExport::emailBodyFromItems(const QList<TODOItem*>& items) const
{
    if (items.size() == 1)
        return emailBodyFromItem(*items.first());
    QString body = QStringLiteral("<ol>");
    for (const TODOItem* item : items)
        body += QStringLiteral("<li> ") + emailBodyFromItem(*item);
    body += QStringLiteral("</ol>");
    return body;
}

// ---- Plain text ----

QString EmailExport::emailTextBodyFromItem(const TODOItem& item, bool includeInfo)
{
    QString text = item.name() + completionSuffix(item);
    if (!includeInfo)
        return text;
    const QDateTime start = item.startDate();
    const QDateTime due = item.dueDate();
    const QString notes = item.descriptionText();
    if (start.isValid())
        text += QStringLiteral("   - Start %1\n").arg(formatDate(start));
    if (due.isValid())
        text += QStringLiteral("   - Due %1\n").arg(formatDate(due));
    if (!notes.isEmpty())
        text += QStringLiteral("   - Description: %1\n").arg(notes);
    return text;
}

QString EmailExport::emailTextBodyFromQuadrant(const QList<TODOItem*>& items, const QString& title, bool includeInfo)
{
    QString text = QStringLiteral("** %1 **:\n").arg(title.toUpper());
    int number = 0;
    // Numbers are padded to two places, so entries 1 to 99 line up. The item's text is inserted
    // last, so a "%1" in a name is left as it is.
    for (const TODOItem* item : items)
        text += QStringLiteral("  %1) %2\n").arg(++number, 2).arg(emailTextBodyFromItem(*item, includeInfo));
    text += QLatin1Char('\n');
    return text;
}

// Quadrants follow in index order, the same order as in emailBodyFromList, so both bodies of a
// message match.
QString EmailExport::emailTextBodyFromList(bool includeInfo) const
{
    QString text;
    for (int quadrant = 0; quadrant < kQuadrantCount; ++quadrant)
        text += emailTextBodyFromQuadrant(m_view.arrangedItems(quadrant), m_view.quadrantName(quadrant), includeInfo);
    return text;
}

// Replaces the fixed tag spellings that the HTML bodies use, so "<b>Buy milk</b>" becomes "*Buy
// milk*". Matching is exact and case-sensitive. Entities are left alone here; mailtoLink decodes
// them, and it also strips tags that remain.
QString EmailExport::htmlToAscii(const QString& html)
{
    QString text = html;
    text.replace(QStringLiteral("<br>"), QStringLiteral("\n"));
    text.remove(QStringLiteral("<i>"));
    text.remove(QStringLiteral("</i>"));
    text.replace(QStringLiteral("<b>"), QStringLiteral("*"));
    text.replace(QStringLiteral("</b>"), QStringLiteral("*"));
    text.replace(QStringLiteral("<li>"), QStringLiteral(" - "));
    text.remove(QStringLiteral("<ol>"));
    text.remove(QStringLiteral("</ol>"));
    text.remove(QStringLiteral("<ul>"));
    text.remove(QStringLiteral("</ul>"));
    text.replace(QStringLiteral("<p>"), QStringLiteral("\n\n"));
    // Together with the next two steps this turns a link into its address, a space and its label.
    text.remove(QStringLiteral("<a href=\""));
    text.replace(QStringLiteral("\">"), QStringLiteral(" "));
    text.remove(QStringLiteral("</a>"));
    return text;
}

QString EmailExport::formatDate(const QDateTime& date)
{
    // The locale is fixed, so month names are English whatever the system language. The day is
    // that of the local time zone and may differ from the day in UTC.
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale.toString(date.toLocalTime(), QStringLiteral("MMM d, yyyy"));
}

// ---- Sending ----

bool EmailExport::sendEmailBody(const QString& htmlBody, const QString& textAlternative, const QString& subject)
{
    m_handOver.copyHtmlToClipboard(htmlBody);
    m_userInterface.setStatusBarMessage(
        QStringLiteral("Message copied to the pasteboard. You can paste it in the mail window if it doesn't come up."));
    const QString text = QStringLiteral("%1\n\n%2").arg(textAlternative, Utils::signatureMessageTextFormat());
    return sendTextEmail(text, subject);
}

bool EmailExport::sendTextEmail(const QString& text, const QString& subject)
{
    return m_handOver.openMailtoLink(mailtoLink(subject, text));
}

// Makes a link with no recipient, leaving that to the user. Tags are stripped before entities are
// decoded, so an escaped "&lt;b&gt;" survives as the visible text "<b>" instead of being removed.
// A subject "A & B" ends up as "A%20%26%20B".
QUrl EmailExport::mailtoLink(const QString& subject, const QString& text)
{
    // Every byte but the unreserved characters is escaped, so "&", "=" and "#" stay in their part.
    const QByteArray link = "mailto:?Subject=" + QUrl::toPercentEncoding(HtmlText::decodeEntities(subject))
        + "&body=" + QUrl::toPercentEncoding(HtmlText::decodeEntities(HtmlText::stripTags(text)));
    // The bytes are already percent-encoded, so they are parsed as such; treating them as plain
    // text could alter the escapes.
    return QUrl::fromEncoded(link, QUrl::StrictMode);
}
