/*
 * Builds the window of the sheet and keeps it in step with its controller, which owns the state.
 * Edits in the widgets go straight to the controller, and its changed signal brings back the
 * switches, message, progress and enabled state through showState. The name, the notes and the
 * table are not part of that refresh: they are filled by setProject and showRows.
 */
#include "exchange/SaveProjectTemplateDialog.h"

#include "model/TODOList.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

SaveProjectTemplateDialog::SaveProjectTemplateDialog(QWidget* parent)
    : QDialog(parent), m_controller(this), m_name(new QLineEdit(this)), m_notes(new QPlainTextEdit(this)),
      m_rows(new QTableWidget(0, 3, this)),
      m_markAllAsIncomplete(new QCheckBox(QStringLiteral("Mark all items as incomplete"), this)),
      m_saveOwners(new QCheckBox(this)), m_message(new QLabel(this)), m_progress(new QProgressBar(this)),
      m_save(new QPushButton(QStringLiteral("Save"), this))
{
    setWindowTitle(QStringLiteral("Save Project as Template"));
    m_rows->setHorizontalHeaderLabels({QStringLiteral("Item"), QStringLiteral("Day"), QStringLiteral("Time")});
    m_rows->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_rows->verticalHeader()->hide();
    // A range of 0 to 0 turns the bar into a busy indicator, which fits because the controller
    // only tells whether it is busy, not how far it is.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    auto* clearDates = new QPushButton(QStringLiteral("Clear All Dates"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_save->setDefault(true);
    // These are the widgets showState locks during an upload, Cancel included. It runs at the end
    // of this constructor, so the list must be filled by then.
    m_controls = {m_name, m_notes, m_rows, m_markAllAsIncomplete, m_saveOwners, clearDates, cancel, m_save};

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(clearDates);
    buttons->addWidget(m_progress);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(m_save);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Name:"), this));
    layout->addWidget(m_name);
    layout->addWidget(new QLabel(QStringLiteral("Notes:"), this));
    layout->addWidget(m_notes);
    layout->addWidget(m_rows);
    layout->addWidget(m_markAllAsIncomplete);
    layout->addWidget(m_saveOwners);
    layout->addWidget(m_message);
    layout->addLayout(buttons);

    connect(&m_controller, &SaveProjectTemplateWindowController::changed, this, &SaveProjectTemplateDialog::showState);
    // textEdited fires for typing only, so the setText in setProject does not come back here. The
    // textChanged of the notes below does fire when they are filled by code.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) { m_controller.setName(text); });
    connect(m_notes, &QPlainTextEdit::textChanged, this,
            [this] { m_controller.setNotes(m_notes->toPlainText()); });
    connect(m_markAllAsIncomplete, &QCheckBox::toggled, this,
            [this](bool on) { m_controller.setMarkAllAsIncomplete(on); });
    connect(m_saveOwners, &QCheckBox::toggled, this, [this](bool on) { m_controller.setSaveOwners(on); });
    // The changed signal does not rebuild the table, so the rows are shown again here to drop
    // their day and time editors.
    connect(clearDates, &QPushButton::clicked, this, [this] {
        m_controller.clearAllDates();
        showRows();
    });
    connect(cancel, &QPushButton::clicked, &m_controller, &SaveProjectTemplateWindowController::cancel);
    connect(m_save, &QPushButton::clicked, this, &SaveProjectTemplateDialog::save);
    showState();
}

void SaveProjectTemplateDialog::setProject(TODOList* project)
{
    // The controller comes first because the widgets are filled from what it has read out of the
    // project.
    m_controller.setProject(project);
    m_name->setText(m_controller.name());
    m_notes->setPlainText(m_controller.notes());
    showRows();
}

void SaveProjectTemplateDialog::showRows()
{
    auto& rows = m_controller.dueDatesArray();
    m_rows->setRowCount(int(rows.size()));
    for (int index = 0; index < rows.size(); ++index) {
        const SaveProjectTemplateWindowController::DueDateRow& row = rows.at(index);
        auto* name = new QTableWidgetItem(row.name);
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        m_rows->setItem(index, 0, name);
        // setItem replaces only the item in column 0. Editors from an earlier fill would otherwise
        // stay on a row that no longer has a due day.
        m_rows->removeCellWidget(index, 1);
        m_rows->removeCellWidget(index, 2);
        if (!row.days)
            continue;
        auto* days = new QSpinBox(m_rows);
        days->setRange(0, 3650);
        days->setPrefix(QStringLiteral("Day "));
        days->setValue(int(*row.days));
        m_rows->setCellWidget(index, 1, days);
        // The editors remember the item's id, not a pointer or an index, because the controller
        // can sort or replace its rows while they exist. rowOf looks the row up at each edit and
        // gives null when it is gone.
        const qint64 id = row.id;
        const auto rowOf = [this, id]() -> SaveProjectTemplateWindowController::DueDateRow* {
            for (auto& candidate : m_controller.dueDatesArray())
                if (candidate.id == id)
                    return &candidate;
            return nullptr;
        };
        // Connected after setValue, so filling the box does not write to the row. An edit does not
        // sort again; the row keeps its place.
        connect(days, &QSpinBox::valueChanged, this, [rowOf](int value) {
            if (auto* edited = rowOf())
                edited->days = value;
        });
        if (row.hour) {
            auto* hour = new QTimeEdit(row.hour->toLocalTime().time(), m_rows);
            hour->setDisplayFormat(QStringLiteral("HH:mm"));
            m_rows->setCellWidget(index, 2, hour);
            // Today's date is only a carrier: the controller takes just the local hour and minute
            // from this value.
            connect(hour, &QTimeEdit::timeChanged, this, [rowOf](const QTime& time) {
                if (auto* edited = rowOf())
                    edited->hour = QDateTime(QDate::currentDate(), time, Qt::LocalTime);
            });
        }
    }
}

void SaveProjectTemplateDialog::showState()
{
    // A setChecked that flips a box calls the controller's setter with the value it already holds.
    // Those setters do not emit changed, so this cannot loop.
    m_markAllAsIncomplete->setChecked(m_controller.markAllAsIncomplete());
    m_saveOwners->setChecked(m_controller.saveOwners());
    m_saveOwners->setText(m_controller.ownersSwitchTitle());
    m_message->setText(m_controller.message());
    m_progress->setVisible(m_controller.isBusy());
    for (QWidget* control : m_controls)
        control->setEnabled(m_controller.controlsEnabled());
}

void SaveProjectTemplateDialog::save()
{
    // On failure validate has already set the message, and showState has put it in the window.
    if (m_controller.validate())
        m_controller.uploadToServer();
}
