/*
 * Builds a prompt with one text field and ties its Ok button to the validity of the text. create
 * does the wiring once, and open resets the field and the button before each showing.
 */
#include "collaboration/EmailAddressSheet.h"

#include "model/Utils.h"
#include "platform/widgets/AlertDialog.h"
#include "platform/widgets/AlertPresenter.h"

#include <QLineEdit>
#include <QPushButton>

AlertDialog* EmailAddressSheet::create(QWidget* window, const QString& sheetName, const QString& fieldName)
{
    Alert prompt;
    prompt.message = QStringLiteral("Email:");
    // The order matters: button(0) below is Ok because it comes first here.
    prompt.buttons = {QStringLiteral("Ok"), QStringLiteral("Cancel")};
    prompt.accessoryText = QString();
    auto* sheet = new AlertDialog(prompt, window);
    sheet->setObjectName(sheetName);
    sheet->setWindowModality(Qt::WindowModal);
    QLineEdit* field = sheet->accessoryField();
    field->setObjectName(fieldName);
    field->setAccessibleName(QObject::tr("Email"));
    field->setFixedSize(280, 24);
    QObject::connect(field, &QLineEdit::textChanged, sheet,
                     [sheet](const QString& text) { sheet->button(0)->setEnabled(Utils::validateEmail(text)); });
    return sheet;
}

void EmailAddressSheet::open(AlertDialog& sheet)
{
    sheet.accessoryField()->clear();
    // Clearing a field that is already empty emits no textChanged, so Ok has to be switched off
    // here directly.
    sheet.button(0)->setEnabled(false);
    sheet.open();
    sheet.accessoryField()->setFocus(Qt::OtherFocusReason);
}
