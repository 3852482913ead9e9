/*
 * Builds the inspector for one project and keeps it in step with the store. The widget is made
 * once, on first request; setProject hands the project to the parts, and showProjectValues fills
 * in the name, notes, dates and button titles. Typing and popovers register a hold on the project
 * with the QXRestManager under a component name, and endEditing lets it go. Store changes arrive
 * in objectsDidChange and updater notices in projectUpdaterLooped, and both refresh only the parts
 * concerned. Most commands are passed on to the project commands, the project list or the tag
 * editor.
 */
#include "ui/lists/ProjectViewController.h"

#include "collaboration/ContextMenuHelper.h"
#include "collaboration/ReadOnlyProjectWindowController.h"
#include "collaboration/SimpleCollaboratorsController.h"
#include "exchange/QuadrantTemplate.h"
#include "exchange/TemplateManager.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/Analytics.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectContext.h"
#include "platform/Scheduler.h"
#include "platform/widgets/AlertPresenter.h"
#include "platform/widgets/Popover.h"
#include "platform/widgets/TypingEnd.h"
#include "sync/ProjectUpdaterLoop.h"
#include "sync/QXRestManager.h"
#include "ui/lists/NSTableProjects.h"
#include "ui/lists/ProjectLooks.h"
#include "ui/lists/ProjectCommands.h"
#include "ui/lists/ProjectEmailCommands.h"
#include "ui/lists/ProjectExchangeCommands.h"
#include "ui/lists/ProjectStatsViewController.h"
#include "ui/lists/ProjectTagEditor.h"
#include "ui/lists/ProjectTagPicker.h"
#include "ui/main/AvatarSearchFieldCell.h"
#include "ui/main/MainWindowController.h"

#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kNotesInset = 5;

// The version and timestamp of the project whose members and tags were last loaded again after a
// merge, shared by every inspector for the life of the program.
qint64 g_lastRefreshedVersion = -1;
qint64 g_lastRefreshedTimestamp = -1;

// The text up to the keyword grey, the keyword blue, the rest as it is.
QLabel* keywordLabel(const QString& text, const QString& keyword, bool centred, const QString& name)
{
    // The keyword must occur in the text, and its first occurrence is the one coloured. Without it
    // the position would be -1 and the three pieces would no longer add up to the text.
    const qsizetype at = text.indexOf(keyword);
    // The pieces are escaped one by one because the label reads its text as HTML; only the spans
    // here may act as markup. The single arg call fills all three places in one pass, so a "%1"
    // inside a piece would stay as it is.
    const QString html = QStringLiteral("<span style=\"color: gray;\">%1</span><span style=\"color: blue;\">%2</span>%3")
                             .arg(text.left(at).toHtmlEscaped(), keyword.toHtmlEscaped(),
                                  text.mid(at + keyword.size()).toHtmlEscaped());
    auto* label = new QLabel(html);
    label->setObjectName(name);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    // Screen readers get the plain sentence instead of the markup.
    label->setAccessibleName(text);
    if (centred)
        label->setAlignment(Qt::AlignCenter);
    return label;
}

QPushButton* commandButton(const QString& title, const QString& name)
{
    // Made without a parent; the grid in buildButtons gives it one.
    auto* button = new QPushButton(title);
    button->setObjectName(name);
    button->setAccessibleName(title);
    return button;
}

} // namespace

ProjectViewController::ProjectViewController(MainWindowController& window, NSTableProjects& list, Services services,
                                             QObject* parent)
    : ProjectInspector(parent), m_window(window), m_list(list), m_services(std::move(services))
{
    // The date controls take the clock by reference in buildWidget, so it has to be set by then.
    if (!m_services.clock)
        m_services.clock = &Clock::system();
    NotificationCenter::defaultCenter().addObserver(this, kNotificationProjectUpdaterLooped,
                                                    [this](const Notification& notice) { projectUpdaterLooped(notice); });
    if (ObjectContext* context = window.managedObjectContext())
        connect(context, &ObjectContext::objectsDidChange, this, &ProjectViewController::objectsDidChange);
    // Ticks in the picker are drawn at once in the tag editor's field, through drawTags.
    if (m_services.tagPicker)
        m_services.tagPicker->setTicksChanged([this](const QStringList& names) { drawTags(names); });
}

ProjectViewController::~ProjectViewController()
{
    // Once the widget sits in a parent, that parent deletes it. Only one that was never placed, or
    // was taken out again, is still ours to delete.
    if (m_widget && !m_widget->parent())
        delete m_widget;
}

// ---- The view -----------------------------------------------------------------------------------------

QWidget* ProjectViewController::widget()
{
    // Built on first request, so an inspector that is never opened costs no controls. setProject
    // comes through here too, which is why a project can be set before anybody asks for the
    // widget.
    if (!m_widget)
        buildWidget();
    return m_widget;
}

// Controls made without a parent get one when their layout joins the content's. The last steps
// depend on the earlier ones: the menus must exist before they are filled, and showProjectValues
// writes the titles of buttons that buildButtons makes.
void ProjectViewController::buildWidget()
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("projectInspector"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The inspector fits its pane's width at every size; only its height scrolls.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_widget = scroll;
    auto* content = new QWidget;
    content->setAutoFillBackground(true);
    QPalette white = content->palette();
    white.setColor(QPalette::Window, Qt::white);
    content->setPalette(white);
    scroll->setWidget(content);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(6, 6, 6, 6);

    m_nameField = new QLineEdit;
    m_nameField->setObjectName(QStringLiteral("projectNameField"));
    m_nameField->setAccessibleName(QStringLiteral("Project name"));
    // textEdited comes only from the user's typing and not from setText, so filling the field in
    // showProjectValues takes no hold and needs no guard here.
    connect(m_nameField, &QLineEdit::textEdited, this, [this] { hold(kNameEditingComponent); });
    // The name is written to the project only when typing ends, unlike the notes, which are
    // written at every change.
    connect(new TypingEnd(*m_nameField), &TypingEnd::ended, this, &ProjectViewController::nameEditingEnded);
    layout->addWidget(m_nameField);

    m_notes = new QPlainTextEdit;
    m_notes->setObjectName(QStringLiteral("projectNotesView"));
    m_notes->setAccessibleName(QStringLiteral("Project notes"));
    m_notes->setPlaceholderText(QStringLiteral("Notes"));
    m_notes->setTabChangesFocus(true);
    m_notes->document()->setDocumentMargin(kNotesInset);
    m_notes->setMaximumHeight(120);
    m_notes->installEventFilter(this);
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        // textChanged also fires for setPlainText. Without this guard, merely showing a project
        // would register it as being edited.
        if (m_showingValues)
            return;
        hold(kNotesEditingComponent);
        // Writing only a real difference avoids needless changes in the store. The update that
        // follows a write leads back to showProjectValues, which leaves the notes alone while they
        // have the focus, so the cursor does not jump.
        if (m_project && m_notes->toPlainText() != m_project->qx_notes())
            m_project->setQx_notes(m_notes->toPlainText());
    });
    layout->addWidget(m_notes);

    // The controls ask for the project through the function each time they need it, so setProject
    // does not have to hand it to them; showProjectValues only tells them to show the dates again.
    m_dates = new ProjectDateControls(nullptr, m_widget, QStringLiteral("projectInspectorDatePopover"),
                                      [this] { return m_project.get(); }, *m_services.clock, this);
    auto* dates = new QGridLayout;
    dates->addWidget(startCheckBox(), 0, 0);
    dates->addWidget(startDayButton(), 0, 1);
    dates->addWidget(endCheckBox(), 1, 0);
    dates->addWidget(endDayButton(), 1, 1);
    layout->addLayout(dates);
    connect(m_dates, &ProjectDateControls::datesChanged, this, &ProjectViewController::showProjectValues);
    connect(m_dates, &ProjectDateControls::toggled, this,
            [this] { recordEvent(QStringLiteral("Modified Project Dates")); });
    // The date popover and the tag popover use the same component name, so to the rest manager
    // they are one place of editing.
    connect(m_dates->popover(), &Popover::shown, this, [this] { hold(kPopoverEditingComponent); });
    connect(m_dates->popover(), &Popover::closed, this, [this] { endEditing(kPopoverEditingComponent); });

    auto* looks = new QHBoxLayout;
    auto* themes = new QToolButton;
    themes->setObjectName(QStringLiteral("colorThemeButton"));
    themes->setText(QStringLiteral("Colours"));
    themes->setAccessibleName(QStringLiteral("Colour theme"));
    themes->setPopupMode(QToolButton::InstantPopup);
    m_colorThemeMenu = new QMenu(themes);
    m_colorThemeMenu->setObjectName(QStringLiteral("colorThemeMenu"));
    themes->setMenu(m_colorThemeMenu);
    auto* types = new QToolButton;
    types->setObjectName(QStringLiteral("projectTypeButton"));
    types->setText(QStringLiteral("Project type"));
    types->setAccessibleName(QStringLiteral("Project type"));
    types->setPopupMode(QToolButton::InstantPopup);
    m_projectTypesMenu = new QMenu(types);
    m_projectTypesMenu->setObjectName(QStringLiteral("projectTypesMenu"));
    types->setMenu(m_projectTypesMenu);
    looks->addWidget(themes);
    looks->addWidget(types);
    looks->addStretch();
    layout->addLayout(looks);

    auto* tags = new QHBoxLayout;
    // The tag editor and the picker are both optional. Without the editor there is no token field,
    // and without the picker no button to open it.
    if (ProjectTagEditor* editor = m_services.tagEditor)
        tags->addWidget(editor->tokenWidget(), 1);
    if (m_services.tagPicker) {
        auto* pick = new QToolButton;
        pick->setObjectName(QStringLiteral("projectTagPickerButton"));
        pick->setText(QStringLiteral("Tags"));
        pick->setAccessibleName(QStringLiteral("Choose project tags"));
        connect(pick, &QToolButton::clicked, this, [this, pick] { showTagSelectionPopOver(pick); });
        tags->addWidget(pick);
    }
    layout->addLayout(tags);

    // It recounts by itself when its check box is switched. A new project and changed items are
    // told to it from here, by setProject and objectsDidChange.
    m_stats = new ProjectStatsViewController(*m_window.services().defaults);
    m_stats->setObjectName(QStringLiteral("projectStats"));
    layout->addWidget(m_stats);

    auto* members = new QLabel(QStringLiteral("Members"));
    members->setObjectName(QStringLiteral("projectMembersTitle"));
    layout->addWidget(members);
    if (SimpleCollaboratorsController* panel = m_services.membersPanel) {
        layout->addWidget(panel);
        // The panel loads only while it can be seen.
        panel->installEventFilter(this);
    }
    auto* invite = new QHBoxLayout;
    // Shows the avatar of the person whose address is typed, once it is known.
    m_addCollaboratorField = new AvatarSearchFieldCell;
    m_addCollaboratorField->setObjectName(QStringLiteral("addCollaboratorField"));
    m_addCollaboratorField->setAccessibleName(QStringLiteral("Invite by e-mail"));
    m_addCollaboratorField->setPlaceholderText(QStringLiteral("E-mail address"));
    connect(m_addCollaboratorField, &QLineEdit::returnPressed, this, &ProjectViewController::inviteTypedAddress);
    invite->addWidget(m_addCollaboratorField, 1);
    auto* share = new QToolButton;
    share->setObjectName(QStringLiteral("shareProjectButton"));
    share->setText(QStringLiteral("Share"));
    share->setAccessibleName(QStringLiteral("Share project"));
    share->setPopupMode(QToolButton::InstantPopup);
    m_shareMenu = new QMenu(QStringLiteral("Share project"), share);
    m_shareMenu->setObjectName(QStringLiteral("shareProjectMenu"));
    share->setMenu(m_shareMenu);
    connect(m_shareMenu, &QMenu::aboutToShow, this, [this] {
        // Rebuilt at every opening, so the entries fit the project shown at that moment. Without a
        // project, a collaboration service or a members panel the menu stays empty.
        m_shareMenu->clear();
        if (m_project && m_services.collaboration && m_services.membersPanel)
            ContextMenuHelper(*m_services.collaboration, *m_window.services().account)
                .buildMenuForInvitingToProject(m_shareMenu, m_project, m_services.membersPanel);
    });
    invite->addWidget(share);
    layout->addLayout(invite);
    // Inviting goes through the members panel, so without one the whole row and its title are
    // hidden. This comes after the row has joined the layout, because setVisible(true) on a widget
    // without a parent would open it as a window of its own.
    const bool canInvite = m_services.membersPanel != nullptr;
    m_addCollaboratorField->setVisible(canInvite);
    share->setVisible(canInvite && m_services.collaboration);
    members->setVisible(canInvite);

    m_teamLabel = keywordLabel(QStringLiteral("To share projects with everybody in your team, set the team up here."),
                               QStringLiteral("here"), true, QStringLiteral("teamLabel"));
    m_teamProjectLabel = keywordLabel(QStringLiteral("This project belongs to your team."), QStringLiteral("your team"),
                                      false, QStringLiteral("teamProjectLabel"));
    m_teamProjectMembersLabel = keywordLabel(QStringLiteral("Every member of your team can open and change it."),
                                             QStringLiteral("your team"), true, QStringLiteral("teamProjectMembersLabel"));
    layout->addWidget(m_teamLabel);
    layout->addWidget(m_teamProjectLabel);
    layout->addWidget(m_teamProjectMembersLabel);

    layout->addWidget(buildButtons());
    layout->addStretch();

    loadColorThemes();
    loadProjectTypes();
    showProjectValues();
}

QWidget* ProjectViewController::buildButtons()
{
    auto* buttons = new QWidget;
    buttons->setObjectName(QStringLiteral("projectButtons"));
    auto* grid = new QGridLayout(buttons);
    grid->setContentsMargins(0, 0, 0, 0);
    // Two buttons a row; a title too long for half the pane's narrowest width takes a row of its own.
    constexpr int kHalfRow = 105;
    // Counts half rows from the top left: position 3 is row 1, right column. The buttons therefore
    // appear in the order of the place calls below.
    int position = 0;
    const auto place = [grid, &position](QPushButton* button) {
        // Ignoring the width hint lets a button shrink and grow with its column, so a long title
        // cannot push the pane wider. The hint itself is unchanged and can still be measured
        // below.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        if (button->sizeHint().width() > kHalfRow) {
            // A wide button starts on a fresh row. At position 3 it moves on to 4, fills both
            // columns of row 2 and leaves position 6; the right half of row 1 stays empty.
            position += position % 2;
            grid->addWidget(button, position / 2, 0, 1, 2);
            position += 2;
            return;
        }
        grid->addWidget(button, position / 2, position % 2);
        ++position;
    };
    const auto menuButton = [this](const QString& title, const QString& name) {
        auto* button = commandButton(title, name);
        // setMenu does not take ownership, so the menu is made a child of its button to be deleted
        // with it.
        auto* menu = new QMenu(button);
        button->setMenu(menu);
        return std::pair(button, menu);
    };

    auto [email, emailMenu] = menuButton(QStringLiteral("E-mail"), QStringLiteral("emailProjectButton"));
    emailMenu->addAction(QStringLiteral("E-mail Project"), this, &ProjectViewController::emailProject);
    // Quadrants are passed on as 0 to 3 and named 1 to 4 in the menu. The number is captured by
    // value, since the loop variable is gone when an entry is chosen.
    for (int quadrant = 0; quadrant < 4; ++quadrant)
        emailMenu->addAction(QStringLiteral("E-mail Quadrant %1").arg(quadrant + 1), this,
                             [this, quadrant] { emailQuadrant(quadrant); });
    emailMenu->addAction(QStringLiteral("E-mail Selected Items"), this, &ProjectViewController::emailSelectedItems);
    place(email);

    auto [links, linksMenu] = menuButton(QStringLiteral("Links"), QStringLiteral("projectLinksButton"));
    linksMenu->addAction(QStringLiteral("Open on the Web"), this, &ProjectViewController::openInWeb);
    linksMenu->addAction(QStringLiteral("Copy Link"), this, &ProjectViewController::getLinkForProject);
    linksMenu->addAction(QStringLiteral("Copy Web Link"), this, &ProjectViewController::getWebLinkForProject);
    linksMenu->addAction(QStringLiteral("Share Read-only Link…"), this, &ProjectViewController::shareReadOnlyProjectURL);
    place(links);

    auto [save, saveMenu] = menuButton(QStringLiteral("Export"), QStringLiteral("exportProjectButton"));
    saveMenu->addAction(QStringLiteral("Export as QXGrid File…"), this, &ProjectViewController::saveProjectAsQXGrid);
    saveMenu->addAction(QStringLiteral("Save as Template…"), this, &ProjectViewController::saveProjectAsTemplate);
    place(save);

    auto [clone, cloneMenu] = menuButton(QStringLiteral("Clone"), QStringLiteral("cloneProjectButton"));
    cloneMenu->addAction(QStringLiteral("Clone Project"), this, &ProjectViewController::cloneProjectWithItems);
    cloneMenu->addAction(QStringLiteral("Clone Project Without Items"), this,
                         &ProjectViewController::cloneProjectWithOutItems);
    place(clone);

    m_archiveButton = commandButton(QStringLiteral("Archive"), QStringLiteral("archiveProjectButton"));
    connect(m_archiveButton, &QPushButton::clicked, this, [this] {
        // Asks the project at the time of the click rather than trusting the button's title.
        if (m_project && m_project->isArchived())
            unArchivedProject();
        else
            archivedProject();
    });
    place(m_archiveButton);

    auto* feed = commandButton(QStringLiteral("Project Feed"), QStringLiteral("projectFeedButton"));
    connect(feed, &QPushButton::clicked, this, &ProjectViewController::showProjectFeed);
    place(feed);

    // Offered only when the program has handed in a function to show the calendar settings.
    if (m_services.showCalendarSettings) {
        auto* calendar = commandButton(QStringLiteral("Calendar…"), QStringLiteral("projectCalendarButton"));
        connect(calendar, &QPushButton::clicked, this, &ProjectViewController::showCalendarSyncViewController);
        place(calendar);
    }

    // Its cell is given out here once and for all; showTeamRows later decides whether it is
    // visible.
    m_convertButton = commandButton(QStringLiteral("Convert to Team Project"), QStringLiteral("convertToTeamProjectButton"));
    connect(m_convertButton, &QPushButton::clicked, this, &ProjectViewController::convertToTeamProject);
    place(m_convertButton);

    m_deleteButton = commandButton(QStringLiteral("Delete project"), QStringLiteral("deleteProjectButton"));
    connect(m_deleteButton, &QPushButton::clicked, this, &ProjectViewController::deleteProject);
    place(m_deleteButton);
    return buttons;
}

void ProjectViewController::loadColorThemes()
{
    const QList<ColorTheme>& themes = ProjectLooks::themes();
    for (int index = 0; index < themes.size(); ++index) {
        // Entries carry kThemeTagBase plus the index, and changeColorTheme takes the base off
        // again: the third theme has the tag kThemeTagBase + 2 and is applied as theme 2.
        const int tag = kThemeTagBase + index;
        QAction* entry = m_colorThemeMenu->addAction(ProjectLooks::iconOf(themes[index]), themes[index].name(),
                                                     this, [this, tag] { changeColorTheme(tag); });
        entry->setData(tag);
    }
}

const QList<QuadrantTemplate>& ProjectViewController::templates() const
{
    // The manager that was handed in, or else the shared one. Both the filling of the menu and
    // changeProjectType read the list through here, so that an index means the same template in
    // both.
    return (m_services.templates ? *m_services.templates : TemplateManager::sharedInstance()).getQuadrantTemplates();
}

void ProjectViewController::loadProjectTypes()
{
    const QList<QuadrantTemplate>& types = templates();
    if (types.size() < m_projectTypesMenu->actions().size())
        return;
    for (int index = 0; index < types.size(); ++index) {
        // The entry remembers just the index and not the template, which changeProjectType looks
        // up again when the entry is chosen.
        QAction* entry = m_projectTypesMenu->addAction(types[index].title, this, [this, index] { changeProjectType(index); });
        entry->setData(index);
        entry->setToolTip(types[index].tooltip);
    }
}

// ---- The shown project --------------------------------------------------------------------------------

void ProjectViewController::setProject(TODOList* project)
{
    // Makes sure that the controls exist, since m_stats and the fields are used below without a
    // test.
    widget();
    m_project = project;
    // The members follow after a delay, so that stepping quickly through the list does not load
    // them for every project passed. If A is shown and then B within the delay, the call for A
    // finds B in m_project and does nothing; only the call for B reaches the panel.
    m_window.services().scheduler->callAfter(std::chrono::milliseconds(kMembersDelayMs), this,
                                             [this, shown = ObjectHandle<TODOList>(project)] {
                                                 if (m_services.membersPanel && shown.get() == m_project.get())
                                                     m_services.membersPanel->setProject(m_project, false);
                                             });
    if (ProjectTagEditor* editor = m_services.tagEditor) {
        // The editor needs the new project before it refreshes, or it would draw the tokens of the
        // previous one.
        editor->setProject(project);
        editor->refreshTokens();
    }
    // showProjectValues does not touch the statistics, so they get the project separately. A null
    // project empties them.
    m_stats->setRepresentedObject(project);
    if (m_services.tagPicker)
        m_services.tagPicker->setProject(project);
    showProjectValues();
}

void ProjectViewController::showProjectValues()
{
    // The name field stands for all the controls here: while it is null, buildWidget has not run
    // and there is nothing to fill.
    if (!m_nameField)
        return;
    // Keeps the notes' textChanged handler quiet until the values are in; it must be reset at the
    // end, or typed notes would no longer be written to the project.
    m_showingValues = true;
    const bool shown = m_project.get() != nullptr;
    // A field with the focus keeps its text, so a change arriving from elsewhere does not
    // overwrite what is being typed. With no project left it is emptied regardless.
    if (!m_nameField->hasFocus() || !shown)
        m_nameField->setText(shown ? m_project->name() : QString());
    if (!m_notes->hasFocus() || !shown)
        m_notes->setPlainText(shown ? m_project->qx_notes() : QString());
    m_dates->showDates();
    // Without a project the whole inspector is greyed out, which also keeps its commands from
    // being clicked.
    m_widget->setEnabled(shown);
    showTeamRows();
    m_archiveButton->setText(shown && m_project->isArchived() ? QStringLiteral("Unarchive") : QStringLiteral("Archive"));
    m_deleteButton->setText(m_list.deleteCommandTitle());
    m_showingValues = false;
}

void ProjectViewController::showTeamRows()
{
    if (!m_nameField)
        return;
    // A project belongs to a team when it has an account URI. It then shows the two team texts and
    // no convert button. Otherwise the hint about setting up a team and the convert button appear,
    // provided collaboration is available; without it none of the four is visible.
    const bool teamProject = m_project.get() && !m_project->accountURI().isEmpty();
    // hasCollaboration is a function that may not have been set, so it is tested before it is
    // called.
    const bool collaboration = m_window.services().hasCollaboration && m_window.services().hasCollaboration();
    m_teamLabel->setVisible(collaboration && !teamProject);
    m_teamProjectLabel->setVisible(teamProject);
    m_teamProjectMembersLabel->setVisible(teamProject);
    m_convertButton->setVisible(collaboration && !teamProject);
}

void ProjectViewController::objectsDidChange(const ObjectChanges& changes)
{
    if (!m_project || !m_widget)
        return;
    // Deletion is handled first and ends the method: setProject(nullptr) clears every part, and
    // the checks below need a live project.
    if (changes.deleted.contains(m_project.get())) {
        setProject(nullptr);
        return;
    }
    if (changes.updated.contains(m_project.get()))
        showProjectValues();
    // Checked apart from the project's own update, because an item that changes its state or
    // effort does not by itself put the project among the updated objects. Large projects are
    // recounted only when the change can alter the figures.
    if (ProjectStatsViewController::changesCounts(changes, *m_project.get()))
        m_stats->redisplay();
}

void ProjectViewController::projectUpdaterLooped(const Notification& notification)
{
    if (!m_project || !notification.userInfo.contains(ProjectUpdaterLoopObjectIDsKey))
        return;
    ObjectContext* context = m_window.managedObjectContext();
    // The notice lists object IDs as URLs. Each is looked up in the window's context and compared
    // by identity with the shown project, so notices about other projects pass without effect.
    for (const QVariant& entry : notification.userInfo.value(ProjectUpdaterLoopObjectIDsKey).toList()) {
        if (TODOList::findWithObjectID(QUrl(entry.toString()), context) != m_project.get())
            continue;
        const qint64 version = m_project->versionID();
        const qint64 timestamp = m_project->timestamp();
        // Skips a merge already taken in. After version 7 with timestamp 100, the same version at
        // 100 or earlier is passed over, while version 7 at 101 or any other version loads the
        // members and tags again.
        if (version == g_lastRefreshedVersion && timestamp <= g_lastRefreshedTimestamp)
            continue;
        if (m_services.membersPanel)
            m_services.membersPanel->refreshProject(m_project);
        if (m_services.tagEditor)
            m_services.tagEditor->reloadTagsForCurrentProject();
        // Recorded after the refresh, so that a repeated notice for the same state is recognised
        // by the test above.
        g_lastRefreshedVersion = version;
        g_lastRefreshedTimestamp = timestamp;
    }
}

void ProjectViewController::reloadCollaborators()
{
    const bool collaboration = m_window.services().hasCollaboration && m_window.services().hasCollaboration();
    // Goes to the panel at once, without the delay that setProject uses.
    if (collaboration && m_services.membersPanel)
        m_services.membersPanel->setProject(m_project, true);
}

// ---- Editing holds ------------------------------------------------------------------------------------

void ProjectViewController::hold(const QString& component)
{
    // Opens the editing that endEditing closes with the same component name. The name field, the
    // notes and the popovers use separate names, so an end in one does not address the hold of
    // another. It is called again at every keystroke, so repeated calls are normal.
    QXRestManager& rest = *m_window.services().rest;
    // Without a project there is nothing to hold, and an earlier hold is let go.
    if (m_project)
        rest.setEditingObjects({m_project}, component);
    else
        rest.setEditingObjects({}, component);
}

void ProjectViewController::endEditing(const QString& component)
{
    QXRestManager& rest = *m_window.services().rest;
    // The project is marked while it is still registered as being edited, and only then is the
    // hold let go with an empty list. Without a project the list is still emptied, so no hold
    // outlives the project it was taken for.
    if (m_project)
        rest.markAsEditedIfNeeded({m_project});
    rest.setEditingObjects({}, component);
}

// The name goes into the project before endEditing marks it. The hold ends even when the text is
// unchanged, because typing a letter and deleting it again has already taken one.
void ProjectViewController::nameEditingEnded()
{
    if (m_project && m_nameField->text() != m_project->name())
        m_project->setName(m_nameField->text());
    endEditing(kNameEditingComponent);
}

bool ProjectViewController::eventFilter(QObject* watched, QEvent* event)
{
    // The notes have been written while typing, so leaving them only has to end the hold.
    if (watched == m_notes && event->type() == QEvent::FocusOut)
        endEditing(kNotesEditingComponent);
    if (m_services.membersPanel && watched == m_services.membersPanel
        && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        m_services.membersPanel->setPanelVisible(event->type() == QEvent::Show);
    // The filter only watches; passing the event on to the base lets the notes and the panel
    // handle it as usual.
    return ProjectInspector::eventFilter(watched, event);
}

void ProjectViewController::inviteTypedAddress()
{
    // Spaces around a pasted address are dropped, and a field holding nothing else counts as
    // empty.
    const QString email = m_addCollaboratorField->text().trimmed();
    if (email.isEmpty() || !m_services.membersPanel)
        return;
    // The panel tells of a refusal itself.
    m_services.membersPanel->addOwner(
        email,
        [field = QPointer<QLineEdit>(m_addCollaboratorField)] {
            // The reply may come after the inspector is gone, so the field is held by a QPointer
            // that turns null with it. The error callback leaves the text alone, which lets a
            // mistyped address be corrected.
            if (field)
                field->clear();
        },
        [](const std::optional<SyncError>&) {});
}

// ---- Looks --------------------------------------------------------------------------------------------

void ProjectViewController::changeColorTheme(int tag)
{
    // The event is recorded only when applyTheme reports that it applied the theme.
    if (!m_project || !ProjectLooks::applyTheme(tag - kThemeTagBase, *m_project))
        return;
    recordEvent(QStringLiteral("Modified Project"));
}

void ProjectViewController::changeProjectType(int index)
{
    const QList<QuadrantTemplate>& types = templates();
    // The index was fixed when the menu was filled and the list is read afresh here, so it is
    // checked against the present size before use.
    if (!m_project || index < 0 || index >= types.size())
        return;
    ProjectLooks::applyType(types.at(index), *m_project);
}

// ---- Tags ---------------------------------------------------------------------------------------------

void ProjectViewController::drawTags(const QStringList& names)
{
    if (m_services.tagEditor)
        m_services.tagEditor->showTags(names);
}

void ProjectViewController::showTagSelectionPopOver(QWidget* sender)
{
    ProjectTagPicker* picker = m_services.tagPicker;
    if (!picker)
        return;
    // Made at the first click and kept, with the picker's widget as its content. The picker
    // already has the project from setProject, so nothing is handed over here.
    if (!m_tagsPopover) {
        m_tagsPopover = new Popover(m_widget);
        m_tagsPopover->setObjectName(QStringLiteral("projectTagPickerPopover"));
        m_tagsPopover->setContentWidget(picker->pickerWidget());
        connect(m_tagsPopover, &Popover::shown, this, [this] { hold(kPopoverEditingComponent); });
        connect(m_tagsPopover, &Popover::closed, this, [this] { endEditing(kPopoverEditingComponent); });
    }
    // The same button opens and closes the popover.
    if (m_tagsPopover->isShown())
        m_tagsPopover->close();
    else
        m_tagsPopover->showRelativeTo(sender->rect(), sender, Qt::BottomEdge);
}

// ---- Commands -----------------------------------------------------------------------------------------

void ProjectViewController::recordEvent(const QString& event)
{
    Analytics::recordEvent(event);
}

void ProjectViewController::emailQuadrant(int quadrant)
{
    // The command object is used without a test here and in the methods below, so unlike the tag
    // services it must have been handed in. The event is recorded once the call returns, whatever
    // came of it.
    m_services.commands->email().emailFromQuadrant(quadrant);
    recordEvent(QStringLiteral("Email Project"));
}

void ProjectViewController::emailProject()
{
    m_services.commands->email().emailCurrentList();
    recordEvent(QStringLiteral("Email Project"));
}

void ProjectViewController::emailSelectedItems()
{
    // Counted under its own event, while the whole project and a single quadrant share "Email
    // Project".
    m_services.commands->email().emailSelectedItems();
    recordEvent(QStringLiteral("Email Items"));
}

void ProjectViewController::openInWeb()
{
    m_services.commands->qxWebMenu();
    recordEvent(QStringLiteral("Open Web Project"));
}

void ProjectViewController::getLinkForProject()
{
    m_services.commands->getLinkForProject();
    recordEvent(QStringLiteral("Get Project Link"));
}

void ProjectViewController::getWebLinkForProject()
{
    // Recorded under the same event as the other link, so the two cannot be told apart in the
    // analytics.
    m_services.commands->getWebLinkForProject();
    recordEvent(QStringLiteral("Get Project Link"));
}

void ProjectViewController::deleteProject()
{
    m_services.commands->markProjectAsDeleted();
    recordEvent(QStringLiteral("Delete Project"));
}

void ProjectViewController::cloneProjectWithItems()
{
    // The flag says whether the items are copied along; the list does the cloning for both
    // commands.
    m_list.cloneProject(m_project, true);
}

void ProjectViewController::cloneProjectWithOutItems()
{
    m_list.cloneProject(m_project, false);
}

void ProjectViewController::saveProjectAsQXGrid()
{
    m_services.commands->exchange().showSavePanel();
}

void ProjectViewController::saveProjectAsTemplate()
{
    m_services.commands->exchange().saveCurrentProjectAsTemplate();
}

void ProjectViewController::archivedProject()
{
    // The tag editor does the archiving. The values are shown again straight afterwards so that
    // the button changes its title to the opposite command.
    if (m_services.tagEditor)
        m_services.tagEditor->archivedProject(m_project);
    showProjectValues();
}

void ProjectViewController::unArchivedProject()
{
    if (m_services.tagEditor)
        m_services.tagEditor->unArchivedProject(m_project);
    showProjectValues();
}

void ProjectViewController::showProjectFeed()
{
    m_window.showProjectFeed();
}

void ProjectViewController::showCalendarSyncViewController()
{
    if (m_services.showCalendarSettings)
        m_services.showCalendarSettings(m_project);
}

void ProjectViewController::shareReadOnlyProjectURL()
{
    if (!m_project)
        return;
    // open() returns at once while the sheet stays up, so the controller has to live on the heap
    // beyond this method.
    auto* sheet = new ReadOnlyProjectWindowController(*m_window.services().rest, &m_window);
    sheet->setProject(m_project);
    // Deleted later rather than directly, because the signal comes from the controller's own
    // window, which is still busy emitting it.
    connect(sheet->window(), &QDialog::finished, sheet, &QObject::deleteLater);
    sheet->window()->open();
}

void ProjectViewController::convertToTeamProject()
{
    if (!m_project)
        return;
    Alert alert;
    alert.message = QStringLiteral("Convert to Team Project");
    alert.informativeText = QStringLiteral("All members of your team will be able to access this project. Do you want "
                                           "to continue?");
    // The order counts: "Yes" is the second button, and only kSecondButton converts the project
    // below. Swapping the titles alone would turn "No" into consent.
    alert.buttons = {QStringLiteral("No"), QStringLiteral("Yes")};
    if (m_window.services().alerts->runModal(alert) == AlertPresenter::kSecondButton)
        m_project->convertToTeamProject();
}
