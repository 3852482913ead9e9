#pragma once

#include "ui/lists/ColorTheme.h"

#include <QList>

class QIcon;
class TODOList;
struct QuadrantTemplate;

// The looks a project takes, alike from the new-project sheet and from the inspector: a colour theme
// gives it its four colours, a quadrant template (a project type) its four quadrant titles.
class ProjectLooks
{
public:
    ProjectLooks() = delete;

    // The program's colour themes, read once from its theme file; none when the file is missing or
    // invalid.
    static const QList<ColorTheme>& themes();
    // The theme's four colours, as its entry shows them.
    static QIcon iconOf(const ColorTheme& theme);
    // Theme number `index`; nothing changes for a number out of range (false).
    static bool applyTheme(int index, TODOList& project);
    // The titles only: the centre of the quadrants stays where it is.
    static void applyType(const QuadrantTemplate& type, TODOList& project);
};
