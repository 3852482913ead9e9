/*
 * Gives a project its colours or quadrant titles by writing them straight into it, with the themes
 * read from a resource on first use and shared by all callers.
 */
#include "ui/lists/ProjectLooks.h"

#include "exchange/QuadrantTemplate.h"
#include "model/TODOList.h"
#include "ui/lists/ColorThemeProducer.h"

#include <QIcon>
#include <QPixmap>

const QList<ColorTheme>& ProjectLooks::themes()
{
    // Runs once, at the first call. A failed read is kept too, as an empty list, so applyTheme
    // then returns false for every index.
    static const QList<ColorTheme> read = [] {
        const std::optional<ColorThemeProducer> producer = ColorThemeProducer::withResourceNamed(QStringLiteral("colorthemes"));
        return producer ? producer->themes() : QList<ColorTheme>();
    }();
    return read;
}

QIcon ProjectLooks::iconOf(const ColorTheme& theme)
{
    return QIcon(QPixmap::fromImage(theme.image()));
}

bool ProjectLooks::applyTheme(int index, TODOList& project)
{
    if (index < 0 || index >= themes().size())
        return false;
    themes().at(index).applyTo(project);
    return true;
}

void ProjectLooks::applyType(const QuadrantTemplate& type, TODOList& project)
{
    project.setTextFirstQuadrant(type.textFirstQuadrant);
    project.setTextSecondQuadrant(type.textSecondQuadrant);
    project.setTextThirdQuadrant(type.textThirdQuadrant);
    project.setTextFourthQuadrant(type.textFourthQuadrant);
}
