/*
 * Builds an alert's window from its description and turns the ways of answering it into a button
 * code. The constructor numbers the buttons by position and notes which code, if any, Escape
 * stands for. A click goes to done() directly, while Escape and the window's close button come
 * through reject(), which either passes that code on or leaves the dialog open. done() stores the
 * code before it announces the answer, so answer() can be read from a slot of answered().
 */
#include "platform/widgets/AlertDialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace {

QStyle::StandardPixmap iconOf(Alert::Style style)
{
    switch (style) {
    case Alert::Style::Warning:
        return QStyle::SP_MessageBoxWarning;
    case Alert::Style::Critical:
        return QStyle::SP_MessageBoxCritical;
    case Alert::Style::Informational:
        break;
    }
    return QStyle::SP_MessageBoxInformation;
}

} // namespace

AlertDialog::AlertDialog(const Alert& alert, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("alert"));
    setWindowTitle(QApplication::applicationDisplayName());
    setAccessibleName(alert.message);
    setAccessibleDescription(alert.informativeText);

    auto* layout = new QGridLayout(this);
    // The dialog keeps to the size its contents ask for, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(iconOf(alert.style), nullptr, this).pixmap(iconSize, iconSize));
    icon->setAlignment(Qt::AlignTop);
    layout->addWidget(icon, 0, 0, 3, 1);

    auto* message = new QLabel(alert.message, this);
    message->setObjectName(QStringLiteral("alertMessage"));
    // Shown as typed: a name such as "<b>" within the message is not taken for markup.
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setMinimumWidth(300);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    layout->addWidget(message, 0, 1);

    auto* informative = new QLabel(alert.informativeText, this);
    informative->setObjectName(QStringLiteral("alertInformativeText"));
    informative->setTextFormat(Qt::PlainText);
    informative->setWordWrap(true);
    informative->setTextInteractionFlags(Qt::TextSelectableByMouse);
    informative->setVisible(!alert.informativeText.isEmpty());
    layout->addWidget(informative, 1, 1);

    // Tests whether a text was given, not whether it has characters: an empty one still brings up
    // the field.
    if (alert.accessoryText) {
        m_accessoryField = new QLineEdit(*alert.accessoryText, this);
        m_accessoryField->setObjectName(QStringLiteral("alertAccessoryField"));
        m_accessoryField->setAccessibleName(alert.message);
        m_accessoryField->setMinimumWidth(200);
        m_accessoryField->selectAll();
        layout->addWidget(m_accessoryField, 2, 1);
    }

    auto* row = new QHBoxLayout;
    row->addStretch();
    // There is at least one button in any case, which the calls of m_buttons.first() below rely
    // on.
    const QStringList titles = alert.buttons.isEmpty() ? QStringList{tr("OK")} : alert.buttons;
    for (qsizetype position = 0; position < titles.size(); ++position) {
        auto* button = new QPushButton(titles.at(position), this);
        const int code = AlertPresenter::kFirstButton + int(position);
        button->setObjectName(QStringLiteral("alertButton%1").arg(position + 1));
        button->setAccessibleName(titles.at(position));
        // Otherwise a focused button would take over the Return key from the default one.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, code] { done(code); });
        m_buttons.append(button);
        // With "Delete" and "Cancel" Escape gives 1001; with "Delete" and "Keep" the code stays 0
        // and Escape does nothing.
        if (titles.at(position) == QLatin1String("Cancel") || titles.size() == 1)
            m_escapeCode = code;
    }
    // The first button is the default and stands rightmost; the others follow it leftwards.
    for (auto button = m_buttons.crbegin(); button != m_buttons.crend(); ++button)
        row->addWidget(*button);
    m_buttons.first()->setDefault(true);
    layout->addLayout(row, 3, 0, 1, 2);

    if (m_accessoryField)
        m_accessoryField->setFocus();
    else
        m_buttons.first()->setFocus();
}

AlertAnswer AlertDialog::answer() const
{
    return AlertAnswer{result(), m_accessoryField ? m_accessoryField->text() : QString()};
}

void AlertDialog::done(int code)
{
    // QDialog::done() would store the code only after the signal, too late for slots that read
    // answer().
    setResult(code);
    Q_EMIT answered();
    QDialog::done(code);
}

void AlertDialog::reject()
{
    if (m_escapeCode != 0)
        done(m_escapeCode);
}
