#pragma once

#include "model/TODOList.h"
#include "platform/ObjectHandle.h"
#include "ui/lists/ProjectDateControls.h"
#include "ui/main/ProjectInspector.h"

#include <QList>
#include <QPointer>

#include <functional>

class AccountManager;
class Clock;
class CollaborationManager;
class MainWindowController;
class NSTableProjects;
class Popover;
class ProjectCommands;
class SimpleCollaboratorsController;
class ProjectStatsViewController;
class ProjectTagEditor;
class ProjectTagPicker;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TemplateManager;
class TODOList;
struct Notification;
struct ObjectChanges;
struct QuadrantTemplate;

// The project inspector in the window's detail panel, shown while no item is selected: it edits the
// selected project's name, notes, start and end dates, colour theme and quadrant titles, shows its
// tags, members and completion statistics, and offers the project commands (e-mail, web page and
// links, export, template, clone, archive, delete, calendar coupling, read-only sharing, conversion
// to a team project). What is being edited is held out of merges meanwhile and marked for upload
// when editing ends. When the sync engine merges a newer version of the shown project, its members
// and tags are loaded again.
class ProjectViewController : public ProjectInspector
{
    Q_OBJECT
public:
    static inline const QString kNameEditingComponent = QStringLiteral("nameTextFieldProjectViewController");
    static inline const QString kNotesEditingComponent = QStringLiteral("notesTextViewProjectViewController");
    static inline const QString kPopoverEditingComponent = QStringLiteral("buttonsWithPopoverItemViewController");
    static constexpr int kThemeTagBase = 100;
    static constexpr int kMembersDelayMs = 200;

    struct Services
    {
        ProjectCommands* commands = nullptr;
        ProjectTagEditor* tagEditor = nullptr;       // may be none
        ProjectTagPicker* tagPicker = nullptr;       // may be none
        // The project members panel; may be none.
        SimpleCollaboratorsController* membersPanel = nullptr;
        const TemplateManager* templates = nullptr;  // the quadrant templates; the shared ones when none
        // The share menu's people; none without collaboration.
        CollaborationManager* collaboration = nullptr;
        // Couples the project with a calendar; none where calendars cannot be coupled.
        std::function<void(TODOList*)> showCalendarSettings;
        const Clock* clock = nullptr; // the system clock when none is given
    };

    ProjectViewController(MainWindowController& window, NSTableProjects& list, Services services,
                          QObject* parent = nullptr);
    ~ProjectViewController() override;

    // ---- ProjectInspector ----
    QWidget* widget() override;
    // The shown project; its members follow a moment later, if it is still shown then.
    void setProject(TODOList* project) override;
    void reloadCollaborators() override;
    TODOList* project() const { return m_project; }
    // The account's team features came or went: the rows that offer a team follow at once.
    void collaborationChanged() { showTeamRows(); }

    // ---- Commands ----
    // The theme of a menu item's tag (100 + its index).
    void changeColorTheme(int tag);
    // The quadrant template of that index.
    void changeProjectType(int index);
    // `quadrant` 0-3.
    void emailQuadrant(int quadrant);
    void emailProject();
    void emailSelectedItems();
    void openInWeb();
    void getLinkForProject();
    void getWebLinkForProject();
    void deleteProject();
    void cloneProjectWithItems();
    void cloneProjectWithOutItems();
    void saveProjectAsQXGrid();
    void saveProjectAsTemplate();
    void archivedProject();
    void unArchivedProject();
    void showProjectFeed();
    void showCalendarSyncViewController();
    void shareReadOnlyProjectURL();
    void convertToTeamProject();
    // The tag picker's ticks shown in the tag field.
    void drawTags(const QStringList& names);
    void showTagSelectionPopOver(QWidget* sender);
    // The sync engine merged projects: the shown one's members and tags are loaded again when its
    // version or timestamp moved on since the last such load (of any inspector).
    void projectUpdaterLooped(const Notification& notification);

    // ---- Parts ----
    QLineEdit* nameField() const { return m_nameField; }
    QPlainTextEdit* notesView() const { return m_notes; }
    QCheckBox* startCheckBox() const { return m_dates->checkBox(ProjectDateControls::Field::Start); }
    QCheckBox* endCheckBox() const { return m_dates->checkBox(ProjectDateControls::Field::End); }
    QPushButton* startDayButton() const { return m_dates->dayButton(ProjectDateControls::Field::Start); }
    QPushButton* endDayButton() const { return m_dates->dayButton(ProjectDateControls::Field::End); }
    QMenu* colorThemeMenu() const { return m_colorThemeMenu; }
    QMenu* projectTypesMenu() const { return m_projectTypesMenu; }
    Popover* tagsPopover() const { return m_tagsPopover; }
    QLineEdit* addCollaboratorField() const { return m_addCollaboratorField; }
    ProjectStatsViewController* statsView() const { return m_stats; }
    QPushButton* deleteButton() const { return m_deleteButton; }
    QLabel* teamLabel() const { return m_teamLabel; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWidget();
    QWidget* buildButtons();
    void loadColorThemes();
    void loadProjectTypes();
    const QList<QuadrantTemplate>& templates() const;
    void showProjectValues();
    void showTeamRows();
    void objectsDidChange(const ObjectChanges& changes);
    // The editing hold of one editor, on the shown project.
    void hold(const QString& component);
    void endEditing(const QString& component);
    void nameEditingEnded();
    void inviteTypedAddress();
    void recordEvent(const QString& event);

    MainWindowController& m_window;
    NSTableProjects& m_list;
    Services m_services;
    ObjectHandle<TODOList> m_project;
    bool m_showingValues = false;

    QPointer<QWidget> m_widget;
    QLineEdit* m_nameField = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    ProjectDateControls* m_dates = nullptr;
    QMenu* m_colorThemeMenu = nullptr;
    QMenu* m_projectTypesMenu = nullptr;
    QMenu* m_shareMenu = nullptr;
    Popover* m_tagsPopover = nullptr;
    QLineEdit* m_addCollaboratorField = nullptr;
    ProjectStatsViewController* m_stats = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QPushButton* m_archiveButton = nullptr;
    QPushButton* m_convertButton = nullptr;
    QLabel* m_teamLabel = nullptr;
    QLabel* m_teamProjectLabel = nullptr;
    QLabel* m_teamProjectMembersLabel = nullptr;
};
