/*
 * Builds a window of check boxes and a spin box whose changes go straight into the user defaults,
 * so there is nothing to apply or undo on closing. Each control is first loaded with its stored
 * value and only then connected, so opening the window writes nothing. The controls keep a
 * reference to the defaults, which must therefore outlive the window.
 */
#include "exchange/PrintDialogController.h"

#include "exchange/PrintOptions.h"
#include "platform/UserDefaults.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QCheckBox* optionBox(UserDefaults& defaults, const QString& key, const QString& label, QWidget* parent)
{
    auto* box = new QCheckBox(label, parent);
    box->setObjectName(key);
    box->setChecked(defaults.boolValue(key));
    QObject::connect(box, &QCheckBox::toggled, parent, [&defaults, key](bool on) { defaults.setValue(key, on); });
    return box;
}

} // namespace

PrintDialogController::PrintDialogController(UserDefaults& defaults, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Print Options"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(optionBox(defaults, PrintOptions::kPrintQuadrant, tr("Group items by quadrant"), this));
    layout->addWidget(optionBox(defaults, PrintOptions::kPrintOwner, tr("Show owners"), this));
    layout->addWidget(optionBox(defaults, PrintOptions::kPrintIcon, tr("Show item icons"), this));
    layout->addWidget(optionBox(defaults, PrintOptions::kPrintEffort, tr("Show effort"), this));
    layout->addWidget(optionBox(defaults, PrintOptions::kPrintDates, tr("Show dates"), this));
    layout->addWidget(optionBox(defaults, PrintOptions::kPrintNotes, tr("Show notes"), this));

    auto* maxCharacters = new QSpinBox(this);
    maxCharacters->setObjectName(PrintOptions::kPrintNotesMaxCharacters);
    maxCharacters->setRange(0, 100000);
    // A stored maximum above 100000 shows as 100000 but stays as stored until the user changes the
    // value, since the connection is made afterwards.
    maxCharacters->setValue(int(PrintOptions::current(defaults).notesMaxCharacters));
    connect(maxCharacters, &QSpinBox::valueChanged, this,
            [&defaults](int value) { defaults.setValue(PrintOptions::kPrintNotesMaxCharacters, value); });
    auto* form = new QFormLayout;
    form->addRow(tr("Longest notes (characters):"), maxCharacters);
    layout->addLayout(form);

    layout->addWidget(optionBox(defaults, PrintOptions::kPrintFooter, tr("Print the footer"), this));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons->button(QDialogButtonBox::Close), &QPushButton::clicked, this, [this] { quit(); });
    layout->addWidget(buttons);
}

PrintDialogController::PrintDialogController(QWidget* parent)
    : PrintDialogController(UserDefaults::standardUserDefaults(), parent)
{
}

void PrintDialogController::closeWithCode(int code)
{
    // Losing the focus makes the spin box take over text still being typed and write it through
    // its signal, so this has to come before done().
    if (QWidget* editing = focusWidget())
        editing->clearFocus();
    done(code);
}
