/*
 * Runs the sheet in which the user fills in a new project. Name and notes go straight into
 * m_project as they are edited, and the sheet itself neither stores nor removes the project: the
 * caller learns the outcome from the dialog code, 1 or 0. The constructor fills the boxes while
 * there is no project; setRepresentedObject() then attaches one, applies the template already
 * chosen and loads the fields. Create and Cancel both leave through closeWithCode(), and the tag
 * editor and its token field are borrowed from the services.
 */
#include "ui/lists/CreateProjectViewController.h"

#include "exchange/TemplateManager.h"
#include "model/OnboardingAnnouncement.h"
#include "model/TODOList.h"
#include "platform/Clock.h"
#include "platform/widgets/AlertPresenter.h"
#include "platform/widgets/Popover.h"
#include "ui/lists/ProjectLooks.h"
#include "ui/lists/ProjectTagEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

constexpr int kNotesInset = 5;

QLabel* labelFor(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

CreateProjectViewController::CreateProjectViewController(Services services, QWidget* parent)
    : QDialog(parent), m_services(std::move(services))
{
    // Filled in before anything else, because the date controls and now() dereference the clock
    // without a test.
    if (!m_services.clock)
        m_services.clock = &Clock::system();
    setObjectName(QStringLiteral("createProjectSheet"));
    setWindowTitle(QStringLiteral("New Project"));
    setAccessibleName(QStringLiteral("New Project"));
    setWindowModality(Qt::WindowModal);

    m_nameField = new QLineEdit(this);
    m_nameField->setObjectName(QStringLiteral("projectName"));
    m_nameField->setAccessibleName(QStringLiteral("Project name"));
    // textEdited comes only from the user's editing, so loading the name with setText() does not
    // write it back.
    connect(m_nameField, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_project)
            m_project->setName(text);
    });
    m_nameField->installEventFilter(this);

    m_notes = new QPlainTextEdit(this);
    m_notes->setObjectName(QStringLiteral("projectNotes"));
    m_notes->setAccessibleName(QStringLiteral("Project notes"));
    m_notes->setTabChangesFocus(true);
    m_notes->document()->setDocumentMargin(kNotesInset);
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        // textChanged can also fire when only formatting changes; comparing first avoids a
        // needless write to the project.
        if (m_project && m_notes->toPlainText() != m_project->qx_notes())
            m_project->setQx_notes(m_notes->toPlainText());
    });

    m_templates = new QComboBox(this);
    m_templates->setObjectName(QStringLiteral("projectTemplate"));
    m_templates->setAccessibleName(QStringLiteral("Quadrant template"));
    m_themes = new QComboBox(this);
    m_themes->setObjectName(QStringLiteral("projectColorTheme"));
    m_themes->setAccessibleName(QStringLiteral("Colour theme"));
    m_themes->setIconSize(QSize(16, 16));

    // The controls are given a function, not the project: at this point there is none, and
    // setRepresentedObject() may change it later.
    m_dates = new ProjectDateControls(this, this, QStringLiteral("projectDatePopover"),
                                      [this] { return m_project.get(); }, *m_services.clock, this);
    connect(m_dates, &ProjectDateControls::datesChanged, m_dates, &ProjectDateControls::showDates);

    auto* team = m_teamButton = new QPushButton(QStringLiteral("my team"), this);
    team->setObjectName(QStringLiteral("myTeamButton"));
    team->setFlat(true);
    team->setStyleSheet(QStringLiteral("QPushButton { color: blue; text-decoration: underline; border: none; }"));
    // A wide logo keeps its proportions within this box.
    team->setIconSize(QSize(72, 24));
    connect(team, &QPushButton::clicked, this, [this] {
        if (m_services.showAccountManagementPage)
            m_services.showAccountManagementPage();
    });

    auto* form = new QFormLayout;
    form->addRow(labelFor(QStringLiteral("Name"), m_nameField, this), m_nameField);
    form->addRow(labelFor(QStringLiteral("Template"), m_templates, this), m_templates);
    form->addRow(labelFor(QStringLiteral("Colours"), m_themes, this), m_themes);
    auto* dates = new QHBoxLayout;
    dates->addWidget(startCheckBox());
    dates->addWidget(startDayButton());
    dates->addWidget(endCheckBox());
    dates->addWidget(endDayButton());
    form->addRow(dates);
    // Without a tag editor, or without a widget from it, the sheet simply has no Tags row.
    if (m_services.tagEditor && m_services.tagEditor->tokenWidget()) {
        m_tags = m_services.tagEditor->tokenWidget();
        m_tags->setParent(this);
        form->addRow(labelFor(QStringLiteral("Tags"), m_tags, this), m_tags);
    }
    form->addRow(labelFor(QStringLiteral("Notes"), m_notes, this), m_notes);
    form->addRow(team);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancelButton = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancelButton->setObjectName(QStringLiteral("createProjectCancel"));
    QPushButton* createButton = buttons->addButton(QStringLiteral("Create"), QDialogButtonBox::AcceptRole);
    createButton->setObjectName(QStringLiteral("createProjectCreate"));
    // Return presses the default button, which creates without asking; the event filter on the
    // name field holds that key back there.
    createButton->setDefault(true);
    connect(cancelButton, &QPushButton::clicked, this, &CreateProjectViewController::cancel);
    connect(createButton, &QPushButton::clicked, this, &CreateProjectViewController::create);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // Adding the first entry to an empty box selects it, so both slots already run during the
    // loading below.
    connect(m_templates, &QComboBox::currentIndexChanged, this, &CreateProjectViewController::templateChosen);
    connect(m_themes, &QComboBox::currentIndexChanged, this, &CreateProjectViewController::themeChosen);
    // The editor outlives the sheet and may still hold the project of the one before.
    if (m_services.tagEditor)
        m_services.tagEditor->setProject(nullptr);
    loadQuadrantTemplates();
    loadColorThemes();
    m_dates->showDates();
}

CreateProjectViewController::~CreateProjectViewController()
{
    // The field goes back to the tag editor, for the next sheet (a team project's sheet is made
    // anew each time, after the plain one has gone).
    if (m_tags)
        m_tags->setParent(nullptr);
}

void CreateProjectViewController::setRepresentedObject(TODOList* project)
{
    // Set first, as the template, the date controls and the field handlers all reach the project
    // through this handle.
    m_project = project;
    if (m_services.tagEditor)
        m_services.tagEditor->setProject(project);
    if (project) {
        // The logo as it is when the sheet opens: it arrives with the signed-in user's record.
        const QImage logo = m_services.teamLogo ? m_services.teamLogo() : QImage();
        m_teamButton->setIcon(logo.isNull() ? QIcon() : QIcon(QPixmap::fromImage(logo)));
        // The box was filled before the project came, so the choice shown in it is written now.
        // Index -1, an empty box, writes nothing.
        if (const int chosen = m_templates->currentIndex(); chosen >= 0)
            setQuadrantTemplate(templates().at(chosen));
        // A start date that the project already has is kept. A new one is set here so that
        // showDates() below finds it.
        if (!project->startDate().isValid())
            project->setStartDate(now());
        m_nameField->setText(project->name());
        // Loading is no edit: the blocker keeps textChanged from reaching the handler until this
        // block ends.
        const QSignalBlocker quiet(m_notes);
        m_notes->setPlainText(project->qx_notes());
    }
    // Runs without a project too; the name and notes then keep what they last showed.
    m_dates->showDates();
}

const QList<QuadrantTemplate>& CreateProjectViewController::templates() const
{
    // A static list, because the method returns a reference that must stay valid after the call.
    static const QList<QuadrantTemplate> none;
    return m_services.templates ? m_services.templates->getQuadrantTemplates() : none;
}

const QList<ColorTheme>& CreateProjectViewController::colorThemes() const
{
    return ProjectLooks::themes();
}

void CreateProjectViewController::loadQuadrantTemplates()
{
    for (const QuadrantTemplate& quadrantTemplate : templates()) {
        m_templates->addItem(quadrantTemplate.title);
        m_templates->setItemData(m_templates->count() - 1, quadrantTemplate.tooltip, Qt::ToolTipRole);
    }
    // The first title equal to kPreferredTemplate wins. If none is, the box stays on its first
    // entry.
    for (int index = 0; index < m_templates->count(); ++index)
        if (templates().at(index).title == kPreferredTemplate) {
            m_templates->setCurrentIndex(index);
            break;
        }
}

void CreateProjectViewController::loadColorThemes()
{
    // The entries keep the order of the themes, since themeChosen() passes on the bare index to
    // name the theme.
    for (const ColorTheme& theme : colorThemes())
        m_themes->addItem(ProjectLooks::iconOf(theme), theme.name());
    if (m_themes->count() > 0)
        m_themes->setCurrentIndex(0);
}

void CreateProjectViewController::templateChosen(int index)
{
    // Choices made while loading, with no project yet, write nothing.
    if (m_project && index >= 0 && index < templates().size())
        setQuadrantTemplate(templates().at(index));
}

void CreateProjectViewController::themeChosen(int index)
{
    if (m_project)
        ProjectLooks::applyTheme(index, *m_project);
}

void CreateProjectViewController::setQuadrantTemplate(const QuadrantTemplate& quadrantTemplate)
{
    if (m_project)
        ProjectLooks::applyType(quadrantTemplate, *m_project);
}

void CreateProjectViewController::createWithQuestion()
{
    if (!m_project)
        return;
    Alert alert;
    alert.message = QStringLiteral("Create project?");
    alert.informativeText = QStringLiteral("Do you want to create project '%1' now?").arg(m_project->name());
    alert.buttons = {QStringLiteral("Yes"), QStringLiteral("No")};
    // No leaves the sheet open with the edits still in the project.
    if (m_services.alerts->runModal(alert) == AlertPresenter::kFirstButton)
        create();
}

void CreateProjectViewController::create()
{
    // Comes before closing, as done() reports the result at once and a listener may use the
    // project's tags.
    if (m_services.tagEditor)
        m_services.tagEditor->refreshTokens();
    closeWithCode(1);
    // Reached by Create alone; a cancelled sheet announces nothing.
    announceOnboardingStep(OnboardingStepID::kProjectCreated, this);
}

void CreateProjectViewController::cancel()
{
    Alert alert;
    alert.message = QStringLiteral("Exit without Saving?");
    alert.informativeText = QStringLiteral("If you exit now, your changes will be lost.");
    alert.buttons = {QStringLiteral("No"), QStringLiteral("Yes")};
    // The buttons stand the other way round than in createWithQuestion(): Yes is the second here,
    // and any other answer keeps the sheet open.
    if (m_services.alerts->runModal(alert) == AlertPresenter::kSecondButton)
        closeWithCode(0);
}

void CreateProjectViewController::reject()
{
    // QDialog calls reject() for Escape and for closing the window, so these ask too.
    // closeWithCode() ends in done(), not reject(), so the question is not put twice.
    cancel();
}

bool CreateProjectViewController::eventFilter(QObject* watched, QEvent* event)
{
    // Return in the name asks first, and the key goes no further: the sheet's default button would
    // create the project whatever the answer.
    if (watched == m_nameField && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            createWithQuestion();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CreateProjectViewController::closeWithCode(int code)
{
    // Taking the focus away ends a running edit first.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    m_dates->popover()->close();
    done(code);
}

QDateTime CreateProjectViewController::now() const
{
    return m_services.clock->now();
}
