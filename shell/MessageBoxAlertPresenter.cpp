#include "shell/MessageBoxAlertPresenter.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

int MessageBoxAlertPresenter::runModal(const Alert& alert)
{
    QMessageBox box;
    switch (alert.style) {
    case Alert::Style::Informational:
        box.setIcon(QMessageBox::Information);
        break;
    case Alert::Style::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Alert::Style::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    box.setText(alert.message);
    box.setInformativeText(alert.informativeText);
    const QStringList titles = alert.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : alert.buttons;
    QList<QAbstractButton*> buttons;
    // Escape and the window's close button answer only a button titled "Cancel" (or the single
    // button): a question such as "clear local data?" is never answered by a stray key.
    for (const QString& title : titles) {
        QPushButton* button = box.addButton(title, QMessageBox::AcceptRole);
        buttons.append(button);
        if (title == QLatin1String("Cancel"))
            box.setEscapeButton(button);
    }
    box.setDefaultButton(static_cast<QPushButton*>(buttons.first()));
    box.exec();
    const int index = buttons.indexOf(box.clickedButton());
    return kFirstButton + (index < 0 ? 0 : index);
}
