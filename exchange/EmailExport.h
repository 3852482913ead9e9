#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

class EmailHandOver;
class ExportUserInterface;
class ProjectViewSource;
class TODOItem;
class UserDefaults;

// E-mails of a project, a quadrant, selected items or one item: an HTML body, a plain-text
// alternative and a subject. The HTML body goes to the clipboard; the text message opens in the
// user's mail program through a mailto link.
class EmailExport
{
public:
    EmailExport(const ProjectViewSource& view, ExportUserInterface& userInterface, EmailHandOver& handOver,
                const UserDefaults& defaults);

    // Commands; each returns whether a message was handed to a mail program.
    bool emailCurrentList();
    bool emailFromQuadrant(int quadrant);
    bool emailSelectedItems();
    bool emailCurrentItem(const TODOItem* item);
    // Nothing for no items or no title. The master list uses the title "MasterView", the inbox "Inbox".
    bool emailItems(const QList<TODOItem*>& items, const QString& title);

    // HTML bodies (fragments without html or body elements), shaped by the print options.
    QString emailBodyFromItem(const TODOItem& item) const;
    QString emailBodyFromQuadrant(const QList<TODOItem*>& items, const QString& title) const;
    QString emailBodyFromList() const;
    QString emailBodyFromItems(const QList<TODOItem*>& items) const;

    // Plain-text forms; they ignore the print options and never cut or escape.
    static QString emailTextBodyFromItem(const TODOItem& item, bool includeInfo = true);
    static QString emailTextBodyFromQuadrant(const QList<TODOItem*>& items, const QString& title,
                                             bool includeInfo = true);
    QString emailTextBodyFromList(bool includeInfo = true) const;

    // A few literal replacements that turn the HTML body into text; entities stay.
    static QString htmlToAscii(const QString& html);
    // Medium date style of the fixed locale, no time ("Jan 5, 2018").
    static QString formatDate(const QDateTime& date);

    // Copies the HTML body to the clipboard, tells the user, then sends the text with a signature.
    bool sendEmailBody(const QString& htmlBody, const QString& textAlternative, const QString& subject);
    bool sendTextEmail(const QString& text, const QString& subject);
    // "mailto:?Subject=...&body=..." with each component percent-encoded on its own; the body
    // loses its tags and both lose their entities first, since a mail program shows them as text.
    static QUrl mailtoLink(const QString& subject, const QString& text);

private:
    const ProjectViewSource& m_view;
    ExportUserInterface& m_userInterface;
    EmailHandOver& m_handOver;
    const UserDefaults& m_defaults;
};
