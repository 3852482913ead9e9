/*
 * Test doubles and a fixture that let export and print code run without a real main window,
 * printer, mail program or user. The fakes answer from public fields that a test fills in
 * beforehand, and they store what they were asked to do in lists, flags and counters that the test
 * reads afterwards. ExportFixture connects them to a document: addItem puts an item into both the
 * document and the fake view, so the two agree on which quadrant holds it. Options set through the
 * fixture reach any code that is handed the same defaults object.
 */
#pragma once

#include "model/DocumentFixture.h"

#include "exchange/EmailHandOver.h"
#include "exchange/ExportUserInterface.h"
#include "exchange/PrintHost.h"
#include "exchange/PrintOptions.h"
#include "exchange/ProjectViewSource.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/UserDefaults.h"

#include <QPrinter>

#include <array>
#include <memory>

namespace exporttest {

// The main window's quadrant lists, as a test sets them.
class FakeProjectView : public ProjectViewSource
{
public:
    TODOList* selectedProject() const override { return project; }
    int activeQuadrant() const override { return active; }
    // Quadrants run from 0 to 3 here. A negative number turns into a huge size_t, so at() throws
    // for it just as it does for 4.
    QList<TODOItem*> arrangedItems(int quadrant) const override { return arranged.at(size_t(quadrant)); }
    QList<TODOItem*> selectedItems(int quadrant) const override { return selected.at(size_t(quadrant)); }
    QString quadrantName(int quadrant) const override
    {
        return project ? project->nameForQuadrant(unsigned(quadrant)) : QString();
    }
    QColor quadrantColor(int quadrant) const override { return colors.at(size_t(quadrant)); }

    TODOList* project = nullptr;
    int active = 0;
    std::array<QList<TODOItem*>, 4> arranged;
    std::array<QList<TODOItem*>, 4> selected;
    std::array<QColor, 4> colors = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(127, 127, 127)};
};

class RecordingUserInterface : public ExportUserInterface
{
public:
    void setStatusBarMessage(const QString& message) override { statusMessages.append(message); }
    int runAlert(const Utils::Alert& alert) override
    {
        alerts.append(alert);
        // Every alert gets the same answer, so code that branches on the reply follows one path
        // under this class.
        return 1000;
    }
    QString chooseSaveLocation(const SavePanel& panel) override
    {
        savePanels.append(panel);
        return saveLocation;
    }

    QStringList statusMessages;
    QList<Utils::Alert> alerts;
    QList<SavePanel> savePanels;
    QString saveLocation; // empty: the user cancels
};

class RecordingHandOver : public EmailHandOver
{
public:
    void copyHtmlToClipboard(const QString& html) override { clipboard.append(html); }
    bool openMailtoLink(const QUrl& link) override
    {
        links.append(link);
        return true;
    }

    QStringList clipboard;
    QList<QUrl> links;
};

// A main window that prints to a PDF file instead of asking for a printer.
class PdfPrintHost : public PrintHost
{
public:
    void showGrayOverlay(const QString& message, bool) override
    {
        overlayShown = true;
        overlayMessage = message;
    }
    void hideGrayOverlay() override
    {
        overlayShown = false;
        // The counter keeps a trace that overlayShown cannot: false alone does not tell a hidden
        // overlay from one that was never shown.
        ++overlayHidden;
    }
    QWidget* windowForPrinting() const override { return nullptr; }
    QPageLayout printInfo() const override
    {
        return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                           QPageLayout::Millimeter);
    }
    bool runPrintPanel(QPrinter& printer, QWidget*) override
    {
        // The count and the job title are taken before the check for cancelling, so a cancelled
        // panel can still be examined by a test.
        ++panelsShown;
        jobTitles.append(printer.docName());
        if (pdfPath.isEmpty())
            return false;
        // PDF output with a file name sends the pages to disk, so no printer has to be installed.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfPath);
        return true;
    }

    QString pdfPath; // empty: the user cancels the print panel
    bool overlayShown = false;
    QString overlayMessage;
    int overlayHidden = 0;
    int panelsShown = 0;
    QStringList jobTitles;
};

// A store document with one project whose quadrants the fake main window lists, and private
// user defaults for the print options.
class ExportFixture : public DocumentFixture
{
protected:
    void SetUp() override
    {
        // The base fixture has to go first, because the folder and the document used below come
        // from it.
        DocumentFixture::SetUp();
        defaults = std::make_unique<UserDefaults>(folder.file(QStringLiteral("defaults.ini")));
        project = document->newProject();
        project->setName(QStringLiteral("Launch"));
        project->setTextFirstQuadrant(QStringLiteral("Do Now"));
        project->setTextSecondQuadrant(QStringLiteral("Do Later"));
        project->setTextThirdQuadrant(QStringLiteral("Delegate"));
        project->setTextFourthQuadrant(QStringLiteral("Postpone"));
        view.project = project;
    }

    TODOItem* addItem(const QString& name, int quadrant = 0)
    {
        TODOItem* item = document->newItemForProject(project, name, quadrant);
        // Appending keeps the view's order equal to the order of the calls. Without this line the
        // item would exist in the document but code that reads the view would not list it.
        view.arranged.at(size_t(quadrant)).append(item);
        return item;
    }

    void setOption(const QString& key, const QVariant& value) { defaults->setValue(key, value); }
    // Reads the defaults anew on each call, so options set after a call do not show in the value
    // it returned.
    PrintOptions options() const { return PrintOptions::current(*defaults); }

    std::unique_ptr<UserDefaults> defaults;
    TODOList* project = nullptr;
    FakeProjectView view;
    RecordingUserInterface userInterface;
    RecordingHandOver handOver;
};

} // namespace exporttest
