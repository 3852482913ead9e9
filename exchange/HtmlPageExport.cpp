/*
 * Builds the whole page as one string and writes it to the file the user chose.
 * saveDocumentAsHTMLTo finds the project and the path, writePage encodes and saves, and listToHtml
 * fills the page format from the quadrant tables, colours and signature. Quadrants count from 0 to
 * 3 in the code but carry the ids q1 to q4 in the page. Names come from the project passed in
 * while items come from the view, so the two match only when that project is the one the view
 * shows.
 */
#include "exchange/HtmlPageExport.h"

#include "exchange/ExportUserInterface.h"
#include "exchange/HtmlText.h"
#include "exchange/ProjectViewSource.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/UserDefaults.h"

#include <QDebug>
#include <QSaveFile>

#include <algorithm>

namespace {

// The project name fills both %1 and %6, the colours %2 to %5, the quadrants %7 to %10 and the
// signature %11. A percent sign followed by a digit, if added to the styles, would be read as a
// placeholder and shift the values.
const QString kPageFormat = QStringLiteral(
    "<html><head>    <meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\" />    <title >%1</title>\n"
    "    <style type=\"text/css\">\n    <!--\n"
    "    .qxitem { background: rgba(50, 70, 50, .1); }\n"
    "    .qxquadrant { }\n"
    "    .qxquadrantheader{ font-weight: bold; }\n"
    "    .qxsuperquadrant { text-align: center; padding: 5px; }\n"
    "    #q1 { background:%2; }\n"
    "    #q2 { background:%3; }\n"
    "    #q3 { background:%4; }\n"
    "    #q4 { background:%5; }\n"
    "    -->\n    </style>\n    </head>\n"
    "<body ><h2>%6</h2><table><tr ><td class=\"qxsuperquadrant\" valign=\"top\" id=\"q1\">%7</td>\n\n"
    "<td class=\"qxsuperquadrant\" valign=\"top\" id=\"q2\">%8</td></tr>\n\n"
    "<tr ><td class=\"qxsuperquadrant\" valign=\"top\" id=\"q3\">%9</td>\n\n"
    "<td class=\"qxsuperquadrant\" valign=\"top\" id=\"q4\">%10</td></tr></table><br>%11</body></html>\n");

const QString kWebSiteAddressKey = QStringLiteral("kWebSiteAddress");
const QString kDefaultWebSiteAddress = QStringLiteral("https://quexel.app");

} // namespace

HtmlPageExport::HtmlPageExport(const ProjectViewSource& view, ExportUserInterface& userInterface)
    : m_view(view), m_userInterface(userInterface)
{
}

bool HtmlPageExport::saveDocumentAsHTMLTo()
{
    const TODOList* project = m_view.selectedProject();
    if (!project) {
        m_userInterface.runAlert({Utils::Alert::Style::Informational, QStringLiteral("Select a project first"),
                                  QStringLiteral("Select a project from the list on the left side panel."),
                                  {QStringLiteral("Ok")}});
        return false;
    }
    const QString path = m_userInterface.chooseSaveLocation(
        {QStringLiteral("Export as HTML"), QStringLiteral("Export project as:"), project->name(), QStringLiteral("html")});
    // Cancelling is no error, so it returns false without an alert.
    if (path.isEmpty())
        return false;
    qInfo() << "Got URL:" << path;
    QString error;
    if (writePage(*project, path, &error))
        return true;
    m_userInterface.runAlert({Utils::Alert::Style::Warning, QStringLiteral("The HTML page could not be saved"),
                              QStringLiteral("%1: %2").arg(path, error), {QStringLiteral("OK")}});
    return false;
}

bool HtmlPageExport::writePage(const TODOList& project, const QString& path, QString* error) const
{
    QSaveFile file(path);
    const QByteArray bytes = listToHtml(project).toUtf8();
    // The order matters: commit is reached only after every byte was accepted. QSaveFile writes to
    // a temporary file and replaces the target on commit, so a failed export leaves an existing
    // file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QString HtmlPageExport::listToHtml(const TODOList& project) const
{
    const QString name = HtmlText::makeValidHTML(project.name());
    // One substitution for all eleven values, so that no inserted text is read as a placeholder.
    return kPageFormat.arg(name, colorForQuadrant(0), colorForQuadrant(1), colorForQuadrant(2), colorForQuadrant(3),
                           name, quadrant(0, project), quadrant(1, project), quadrant(2, project), quadrant(3, project),
                           signature());
}

QString HtmlPageExport::quadrant(int quadrant, const TODOList& project) const
{
    QString rows;
    for (const TODOItem* item : m_view.arrangedItems(quadrant)) {
        const QString notes = item->descriptionText();
        const QString notesPart =
            notes.isEmpty() ? QString() : QStringLiteral("<br>\n<i>&nbsp;%1</i>").arg(HtmlText::makeValidHTML(notes));
        // Both values go into one arg call; with chained calls, a "%2" typed in an item's name
        // would be replaced by the notes.
        rows += QStringLiteral("<tr><td class=\"qxitem\"><b>%1</b>%2</td></tr>\n")
                    .arg(HtmlText::makeValidHTML(item->name()), notesPart);
    }
    return QStringLiteral("<b>%1</b><br>\n<table class=\"qxquadrant\">%2</table>")
        .arg(HtmlText::makeValidHTML(project.nameForQuadrant(unsigned(quadrant))), rows);
}

QString HtmlPageExport::colorForQuadrant(int quadrant) const
{
    return colorText(m_view.quadrantColor(quadrant));
}

QString HtmlPageExport::colorText(const QColor& color)
{
    // Floating-point components, so that a grey of exactly 0.5 stays 0.5 and gives 7f.
    const QColor rgb = color.toExtendedRgb();
    // Truncating after scaling by just under 256 gives each of the 256 values an equal share of
    // the range: 1.0 gives 255 (ff), not 256, and 0.5 gives 127 (7f). Extended RGB can lie outside
    // 0 to 1, hence the clamp. The zero padding keeps two digits, so 0.03 gives 07.
    const auto pair = [](float component) {
        return QStringLiteral("%1").arg(int(std::clamp(component, 0.0f, 1.0f) * 255.99998f), 2, 16, QLatin1Char('0'));
    };
    return QLatin1Char('#') + pair(rgb.redF()) + pair(rgb.greenF()) + pair(rgb.blueF());
}

QString HtmlPageExport::signature()
{
    // A missing or empty setting falls back to the default address. The address is escaped because
    // it stands inside a quoted attribute.
    QString site = UserDefaults::standardUserDefaults().stringValue(kWebSiteAddressKey);
    if (site.isEmpty())
        site = kDefaultWebSiteAddress;
    return QStringLiteral("Generated with <a href=\"%1\">Quexel</a>, by Vornhalt").arg(HtmlText::makeValidHTML(site));
}
