/*
 * Shows the controller's state in widgets and hands the user's actions back to it. Signals of the
 * list, date field and buttons go to the controller; its changed signal leads to showState, which
 * rewrites the widgets from the controller. In the other direction the controller calls the dialog
 * as its Host, to confirm a deletion, close the window and select the new project.
 */
#include "exchange/InstantiateTemplateDialog.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

// The controller gets the dialog as its Host before the widgets exist, so its constructor may just
// store the pointer and not call through it.
InstantiateTemplateDialog::InstantiateTemplateDialog(QWidget* parent)
    : QDialog(parent), m_controller(this), m_list(new QListWidget(this)), m_startingDate(new QDateEdit(this)),
      m_message(new QLabel(this)), m_progress(new QProgressBar(this)),
      m_create(new QPushButton(QStringLiteral("New Project"), this))
{
    setWindowTitle(QStringLiteral("New Project from Template"));
    m_startingDate->setCalendarPopup(true);
    m_progress->setRange(0, 0); // busy indicator
    m_progress->setTextVisible(false);
    auto* refresh = new QPushButton(QStringLiteral("Refresh"), this);
    auto* remove = new QPushButton(QStringLiteral("Delete"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_create->setDefault(true);
    // Cancel is in the list as well, so while the controller has its controls disabled no button
    // of the dialog reacts.
    m_controls = {m_list, m_startingDate, refresh, remove, cancel, m_create};

    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(new QLabel(QStringLiteral("Starting date:"), this));
    dateRow->addWidget(m_startingDate);
    dateRow->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(refresh);
    buttons->addWidget(remove);
    buttons->addWidget(m_progress);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(m_create);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(dateRow);
    layout->addWidget(m_message);
    layout->addLayout(buttons);

    connect(&m_controller, &InstantiateTemplateWindowController::changed, this, &InstantiateTemplateDialog::showState);
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) { m_controller.setSelectedIndex(row); });
    connect(m_startingDate, &QDateEdit::dateChanged, this, [this](const QDate& day) {
        m_controller.setStartingDate(QDateTime(day, QTime(0, 0), Qt::LocalTime));
    });
    connect(refresh, &QPushButton::clicked, &m_controller, &InstantiateTemplateWindowController::refresh);
    connect(remove, &QPushButton::clicked, &m_controller, &InstantiateTemplateWindowController::deleteSelectedTemplate);
    connect(cancel, &QPushButton::clicked, &m_controller, &InstantiateTemplateWindowController::cancel);
    connect(m_create, &QPushButton::clicked, &m_controller, &InstantiateTemplateWindowController::newFromSelected);
    showState();
}

// The dialog can be shown again: the first showing resets message, date and busy state through
// windowDidLoad, later ones just reload, so the chosen day stays.
void InstantiateTemplateDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_loaded) {
        m_controller.refresh();
        return;
    }
    m_loaded = true;
    m_controller.windowDidLoad();
}

void InstantiateTemplateDialog::showState()
{
    const int selected = m_list->currentRow();
    // Clearing and refilling would report row changes to the controller; with signals blocked it
    // gets just the final row below.
    m_list->blockSignals(true);
    m_list->clear();
    for (const ProjectTemplate& shown : m_controller.templates()) {
        // The three values go into one arg call, so a "%2" in a template name is not replaced.
        m_list->addItem(QStringLiteral("%1 (%2, %3)")
                            .arg(shown.name, shown.creatorUsername,
                                 QLocale().toString(shown.timestamp.toLocalTime(), QLocale::ShortFormat)));
    }
    // Keeps the row number where it can: row 4 becomes 2 when three templates are left, and -1
    // (none) becomes 0, so a filled list has a selection.
    m_list->setCurrentRow(m_list->count() == 0 ? -1 : std::clamp(selected, 0, int(m_list->count()) - 1));
    m_list->blockSignals(false);
    m_controller.setSelectedIndex(m_list->currentRow());
    m_startingDate->blockSignals(true);
    m_startingDate->setDate(m_controller.startingDate().date());
    m_startingDate->blockSignals(false);
    m_message->setText(m_controller.message());
    m_progress->setVisible(m_controller.isBusy());
    for (QWidget* control : m_controls)
        control->setEnabled(m_controller.controlsEnabled());
}

bool InstantiateTemplateDialog::confirmDelete(const QString& informativeText)
{
    QMessageBox alert(QMessageBox::Warning, QStringLiteral("Delete template?"), QStringLiteral("Delete template?"),
                      QMessageBox::NoButton, this);
    alert.setInformativeText(informativeText);
    alert.addButton(QStringLiteral("No"), QMessageBox::RejectRole);
    QPushButton* yes = alert.addButton(QStringLiteral("Yes"), QMessageBox::AcceptRole);
    alert.exec();
    // Closing the box without choosing Yes counts as No.
    return alert.clickedButton() == yes;
}

void InstantiateTemplateDialog::selectProjectWithID(std::optional<qint64> projectID)
{
    if (m_selector)
        m_selector(projectID);
}
