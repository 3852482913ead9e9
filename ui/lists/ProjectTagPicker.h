#pragma once

#include <QStringList>

#include <functional>

class QWidget;
class TODOList;

// The tag picker in project mode, as the project inspector shows it in its popover: every project
// tag to tick for one project, written to the project when the picker is hidden. It is built with
// the item details and handed in by the program.
class ProjectTagPicker
{
public:
    using TicksChanged = std::function<void(const QStringList& names)>;

    virtual ~ProjectTagPicker() = default;

    virtual QWidget* pickerWidget() = 0;
    virtual void setProject(TODOList* project) = 0;
    // Told the ticked names at every change.
    virtual void setTicksChanged(TicksChanged ticksChanged) = 0;
};
