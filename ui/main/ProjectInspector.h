#pragma once

#include <QObject>

class QWidget;
class TODOList;

// The detail panel's project inspector, shown in place of the item editor while no item is
// selected. The window hands it the selected project 0.2 s after the selection settles.
class ProjectInspector : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QWidget* widget() = 0;
    virtual void setProject(TODOList* project) = 0;
    // Loads the members of its project again (after the connection came back).
    virtual void reloadCollaborators() {}
};
