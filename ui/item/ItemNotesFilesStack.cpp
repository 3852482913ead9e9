/*
 * Switches two stacked areas between a summary button and a full editor. Clicks on the summaries
 * open the editors, and the editors' own signals bring the summaries back. Each page change runs
 * fitAreas, which divides the height anew, so code that opens or closes an area only has to change
 * the current page. The summaries are rebuilt from the shown item when the selection binding
 * signals a change, whether or not they are visible.
 */
#include "ui/item/ItemNotesFilesStack.h"

#include "model/TODOItem.h"
#include "platform/Analytics.h"
#include "ui/item/ItemFilesViewController.h"
#include "ui/item/NotesViewController.h"
#include "ui/item/SelectionBinding.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Counted in characters after the lines are joined, so line breaks count too and the cut may fall
// inside a word.
constexpr int kSummaryLength = 120;

// The notes line by line, as a checklist is read: each line without its surrounding blanks, empty
// lines left out.
QString summaryOf(const QString& notes)
{
    // For example, "  Buy   milk", a blank line and " eggs " become "Buy milk" and "eggs" on two
    // lines: simplified also shrinks runs of blanks inside a line to one space.
    QStringList lines;
    for (const QString& line : notes.split(QLatin1Char('\n')))
        if (const QString shown = line.simplified(); !shown.isEmpty())
            lines.append(shown);
    return lines.join(QLatin1Char('\n')).left(kSummaryLength);
}

QPushButton* makeSummary(const QString& name, const QString& accessibleName, QWidget* parent)
{
    auto* summary = new QPushButton(parent);
    summary->setObjectName(name);
    summary->setAccessibleName(accessibleName);
    summary->setFlat(true);
    // Read from the top, where the notes themselves begin once opened.
    summary->setStyleSheet(QStringLiteral("text-align: left top; padding: 4px;"));
    return summary;
}

} // namespace

ItemNotesFilesStack::ItemNotesFilesStack(NotesViewController* notes, ItemFilesViewController* files, QWidget* parent)
    : QWidget(parent), m_notes(notes), m_files(files)
{
    setObjectName(QStringLiteral("notesAndFiles"));
    m_selection = new SelectionBinding(this);
    m_notesArea = new QStackedWidget(this);
    m_filesArea = new QStackedWidget(this);
    m_notesStackedView = makeSummary(QStringLiteral("notesStackedView"), tr("Notes"), m_notesArea);
    m_filesStackedView = makeSummary(QStringLiteral("filesStackedView"), tr("Files"), m_filesArea);
    // The first page added to an empty QStackedWidget becomes its current one, so adding the
    // summary before the editor makes each area start closed. The stacks also become the parents
    // of the two editors passed in.
    m_notesArea->addWidget(m_notesStackedView);
    m_notesArea->addWidget(notes);
    m_filesArea->addWidget(m_filesStackedView);
    m_filesArea->addWidget(files);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_notesArea, 1);
    m_layout->addWidget(m_filesArea, 1);
    connect(m_notesArea, &QStackedWidget::currentChanged, this, &ItemNotesFilesStack::fitAreas);
    connect(m_filesArea, &QStackedWidget::currentChanged, this, &ItemNotesFilesStack::fitAreas);
    // The pages were added before currentChanged was connected, so the first division of the
    // height has to be asked for here. It needs m_layout to exist already.
    fitAreas();

    connect(m_notesStackedView, &QPushButton::clicked, this, &ItemNotesFilesStack::showNotes);
    connect(m_filesStackedView, &QPushButton::clicked, this, &ItemNotesFilesStack::showFiles);
    connect(notes, &NotesViewController::unstackNotes, this, &ItemNotesFilesStack::unstackNotes);
    connect(files, &ItemFilesViewController::unstackFiles, this, &ItemNotesFilesStack::unstackFiles);
    connect(m_selection, &SelectionBinding::selectionChanged, this, &ItemNotesFilesStack::refreshSummaries);
    connect(m_selection, &SelectionBinding::selectedItemsChanged, this, &ItemNotesFilesStack::refreshSummaries);
    refreshSummaries();
}

void ItemNotesFilesStack::setRepresentedObject(ArrayController* controller)
{
    // Closes the editors while they still work on the old controller, before the binding and both
    // editors receive the new one.
    unstack();
    m_selection->setController(controller);
    m_notes->setRepresentedObject(controller);
    m_files->setRepresentedObject(controller);
}

bool ItemNotesFilesStack::isNotesOpen() const
{
    return m_notesArea->currentWidget() == m_notes;
}

bool ItemNotesFilesStack::isFilesOpen() const
{
    return m_filesArea->currentWidget() == m_files;
}

void ItemNotesFilesStack::showNotes()
{
    // A repeated call while the notes are open leaves the files area, the focus and the event
    // count as they are.
    if (isNotesOpen())
        return;
    unstackFiles();
    m_notesArea->setCurrentWidget(m_notes);
    m_notes->focus();
    Analytics::recordEvent(QStringLiteral("Show Item Notes"));
}

void ItemNotesFilesStack::showFiles()
{
    if (isFilesOpen())
        return;
    m_filesArea->setCurrentWidget(m_files);
    m_files->focus();
    Analytics::recordEvent(QStringLiteral("Show File Picker"));
}

void ItemNotesFilesStack::showFilesAndUpload()
{
    // When the files are already open, showFiles returns at once and the upload dialog still
    // appears.
    showFiles();
    m_files->showFileUploadDialog();
}

void ItemNotesFilesStack::unstackNotes()
{
    if (isNotesOpen())
        m_notesArea->setCurrentWidget(m_notesStackedView);
}

void ItemNotesFilesStack::unstackFiles()
{
    if (isFilesOpen())
        m_filesArea->setCurrentWidget(m_filesStackedView);
}

void ItemNotesFilesStack::unstack()
{
    unstackFiles();
    unstackNotes();
}

// The notes take the room the panel has left; the files take it too only while their list is open,
// and their closed summary is one line under the notes. A page not shown asks for no room.
void ItemNotesFilesStack::fitAreas()
{
    for (QStackedWidget* area : {m_notesArea, m_filesArea})
        for (int index = 0; index < area->count(); ++index) {
            // A stacked layout takes its size hint from the largest of all its pages, hidden ones
            // included, but counts no height for a page whose vertical policy is Ignored. Without
            // this, a tall closed editor would keep its area as tall as if it were open.
            QWidget* page = area->widget(index);
            QSizePolicy policy = page->sizePolicy();
            policy.setVerticalPolicy(page == area->currentWidget() ? QSizePolicy::Preferred : QSizePolicy::Ignored);
            page->setSizePolicy(policy);
        }
    // With both editors open the stretch factors are 1 and 1, and the areas share the spare
    // height. With the files closed they are 1 and 0, and the Fixed policy holds the files area at
    // the height of its summary.
    m_layout->setStretchFactor(m_filesArea, isFilesOpen() ? 1 : 0);
    m_filesArea->setSizePolicy(QSizePolicy::Preferred, isFilesOpen() ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    updateGeometry();
}

void ItemNotesFilesStack::refreshSummaries()
{
    const TODOItem* item = m_selection->item();
    // Notes made of blank lines alone give an empty summary, so they show the same invitation as
    // no notes at all.
    const QString notes = item ? summaryOf(item->descriptionText()) : QString();
    m_notesStackedView->setText(notes.isEmpty() ? tr("Add notes…") : notes);
    // No item and an item without files both count as 0 and show the invitation; 1 has its own
    // wording, and 3 gives "3 files".
    const qsizetype files = item ? item->files().size() : 0;
    m_filesStackedView->setText(files == 0 ? tr("Add files…") : files == 1 ? tr("1 file") : tr("%1 files").arg(files));
}
