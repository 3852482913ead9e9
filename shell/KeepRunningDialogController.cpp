#include "shell/KeepRunningDialogController.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

KeepRunningDialogController::KeepRunningDialogController(QWidget* parent)
    : QDialog(parent),
      m_runAsAgent(new QCheckBox(QStringLiteral("Keep Quexel running in the status bar"), this)),
      m_launchOnStart(new QCheckBox(QStringLiteral("Start Quexel when I log in"), this))
{
    setWindowTitle(QStringLiteral("Quit Quexel"));
    setWindowModality(Qt::WindowModal);
    m_runAsAgent->setObjectName(QStringLiteral("runAsAgent"));
    m_launchOnStart->setObjectName(QStringLiteral("launchOnStart"));

    auto* text = new QLabel(QStringLiteral("Quexel can keep running in the status bar after its window is closed, "
                                           "so that quick add with Control+Shift+= and your reminders stay at hand."),
                            this);
    text->setWordWrap(true);
    auto* learnMore = new QPushButton(QStringLiteral("Learn more…"), this);
    learnMore->setObjectName(QStringLiteral("learnMore"));
    learnMore->setFlat(true);
    learnMore->setAutoDefault(false);
    connect(learnMore, &QPushButton::clicked, this, &KeepRunningDialogController::learnMoreRequested);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancelButton = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton* quitButton = buttons->addButton(QStringLiteral("Quit"), QDialogButtonBox::AcceptRole);
    cancelButton->setObjectName(QStringLiteral("cancel"));
    quitButton->setObjectName(QStringLiteral("quit"));
    quitButton->setDefault(true);
    connect(cancelButton, &QPushButton::clicked, this, &KeepRunningDialogController::cancel);
    connect(quitButton, &QPushButton::clicked, this, &KeepRunningDialogController::quit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(learnMore, 0, Qt::AlignLeft);
    layout->addWidget(m_runAsAgent);
    layout->addWidget(m_launchOnStart);
    layout->addWidget(buttons);

    setRunAsAgent(true);
    setLaunchOnStart(true);
}

bool KeepRunningDialogController::runAsAgent() const
{
    return m_runAsAgent->isChecked();
}

void KeepRunningDialogController::setRunAsAgent(bool runAsAgent)
{
    m_runAsAgent->setChecked(runAsAgent);
}

bool KeepRunningDialogController::launchOnStart() const
{
    return m_launchOnStart->isChecked();
}

void KeepRunningDialogController::setLaunchOnStart(bool launchOnStart)
{
    m_launchOnStart->setChecked(launchOnStart);
}
