#pragma once

#include "ui/lists/NSTableProjects.h"
#include "ui/lists/ProjectCommands.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <utility>

class AlertPresenter;
class MainWindowController;
class ProjectFilePanels;
class ProjectTagController;
class ProjectTagFilterViewController;
class UserDefaults;
struct MainWindowParts;

// The main window's projects: the project list with its tag filter, the project inspector with its
// tag field, tag picker and statistics, and the project commands in the window's menus. The list
// and the inspector take their seats among the window's parts; the commands join the menus once
// the window is made.
class ProjectsWiring : public QObject
{
    Q_OBJECT
public:
    ProjectsWiring(AlertPresenter& alerts, UserDefaults& defaults, QObject* parent = nullptr);
    ~ProjectsWiring() override;

    void addParts(MainWindowParts& parts);
    void windowMade(MainWindowController& window);

    // Where the project commands ask for files; the desktop's dialogs unless a test gives others.
    // Set before the window is made.
    void setFilePanels(ProjectFilePanels* panels) { m_panels = panels; }
    // The account page, where the user's team is managed (the new project sheet's "my team").
    void setShowAccountManagementPage(std::function<void()> show) { m_showAccountManagementPage = std::move(show); }

    NSTableProjects* projectList() const { return m_list; }
    ProjectCommands* commands() const { return m_commands; }

private:
    class TagFilterDelegate;
    class TagPicker;
    class MembersItemFilter;

    ProjectTagController* makeTagController(MainWindowController& window);

    AlertPresenter& m_alerts;
    UserDefaults& m_defaults;
    ProjectFilePanels* m_panels = nullptr;
    std::function<void()> m_showAccountManagementPage;
    QPointer<NSTableProjects> m_list;
    QPointer<ProjectCommands> m_commands;
    std::unique_ptr<TagFilterDelegate> m_tagFilterDelegate;
    std::unique_ptr<TagPicker> m_tagPicker;
    std::unique_ptr<MembersItemFilter> m_membersFilter;
};
