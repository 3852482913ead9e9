#pragma once

#include <functional>

class ContextMenuHelperInvitingProjectDelegate;
class QString;
class QWidget;
class TODOList;

// The members panel of the project inspector: the people of the shown project, from which the
// user invites and removes members. It is built with the collaboration windows and handed in by
// the program; it reports its own failures.
class ProjectMembersPanel
{
public:
    virtual ~ProjectMembersPanel() = default;

    virtual QWidget* panelWidget() = 0;
    // Loads the project's people unless it is shown already and `force` is not set.
    virtual void setProject(TODOList* project, bool force) = 0;
    // The project changed on the server: loaded again now when shown, else when next shown.
    virtual void refreshProject(TODOList* project) = 0;
    // Invites the address to the shown project; `success` runs once the invitation is made.
    virtual void addOwner(const QString& email, std::function<void()> success) = 0;
    // What the share menu's entries call.
    virtual ContextMenuHelperInvitingProjectDelegate* invitationTarget() = 0;
};
