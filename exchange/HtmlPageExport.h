#pragma once

#include <QColor>
#include <QString>

class ExportUserInterface;
class ProjectViewSource;
class TODOList;

// The selected project as one self-contained HTML page: its name and a two-by-two table of the
// quadrants, coloured like the screen, listing each quadrant's items with their notes. Every text
// from the store is escaped.
class HtmlPageExport
{
public:
    HtmlPageExport(const ProjectViewSource& view, ExportUserInterface& userInterface);

    // The export command: asks for a file and writes the page there. False when there is no
    // selected project, the user cancelled or the file could not be written (the user is told).
    bool saveDocumentAsHTMLTo();
    // Writes the page of the project atomically as UTF-8; the reason of a failure in `error`.
    bool writePage(const TODOList& project, const QString& path, QString* error) const;

    QString listToHtml(const TODOList& project) const;
    QString quadrant(int quadrant, const TODOList& project) const;
    QString colorForQuadrant(int quadrant) const;
    static QString colorText(const QColor& color); // "#rrggbb"
    static QString signature();

private:
    const ProjectViewSource& m_view;
    ExportUserInterface& m_userInterface;
};
