/*
 * Creates a project through the data model and fills in its name, quadrant titles and colours. A
 * template, when given, supplies the titles and the centre, but the colours always come from the
 * defaults here.
 */
#include "ui/lists/NewProjectFactory.h"

#include "exchange/QuadrantTemplate.h"
#include "model/DataModelProtocol.h"
#include "model/TODOList.h"

#include <array>

TODOList* NewProjectFactory::addNewProject(const QString& name, const QuadrantTemplate* quadrantTemplate)
{
    // Done before the project is created, so that no old filter hides it when it appears.
    if (m_services.clearFilters)
        m_services.clearFilters();
    TODOList* project = m_services.dataModel->newProject();
    project->setName(name);
    if (quadrantTemplate) {
        project->setTextFirstQuadrant(quadrantTemplate->textFirstQuadrant);
        project->setTextSecondQuadrant(quadrantTemplate->textSecondQuadrant);
        project->setTextThirdQuadrant(quadrantTemplate->textThirdQuadrant);
        project->setTextFourthQuadrant(quadrantTemplate->textFourthQuadrant);
        // The centre is cut to whole numbers. Without a template it is left as newProject set it.
        project->setCenterX(int(quadrantTemplate->centerX));
        project->setCenterY(int(quadrantTemplate->centerY));
    } else {
        const QStringList& titles = defaultQuadrantTitles();
        // The list's order is the quadrants' order, so reordering the titles would move them to
        // other quadrants.
        project->setTextFirstQuadrant(titles[0]);
        project->setTextSecondQuadrant(titles[1]);
        project->setTextThirdQuadrant(titles[2]);
        project->setTextFourthQuadrant(titles[3]);
    }
    project->setColorFirstQuadrant(defaultQuadrantColor(0));
    project->setColorSecondQuadrant(defaultQuadrantColor(1));
    project->setColorThirdQuadrant(defaultQuadrantColor(2));
    project->setColorFourthQuadrant(defaultQuadrantColor(3));
    return project;
}

const QStringList& NewProjectFactory::defaultQuadrantTitles()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const QStringList titles{QStringLiteral("Do Now"), QStringLiteral("Do Later"), QStringLiteral("Delegate"),
                                    QStringLiteral("Postpone")};
    return titles;
}

QString NewProjectFactory::defaultQuadrantColor(int quadrant)
{
    struct Rgb
    {
        double red, green, blue;
    };
    static constexpr std::array<Rgb, 4> colors{{{0.36, 0.644, 0.751},
                                                {0.636, 0.778, 0.833},
                                                {0.636, 0.778, 0.833},
                                                {0.854, 0.927, 0.919}}};
    // Any other number gives a null string instead of reading outside the array.
    if (quadrant < 0 || quadrant > 3)
        return QString();
    const Rgb& c = colors[size_t(quadrant)];
    // %f writes six decimals, so quadrant 0 gives "{0.360000, 0.644000, 0.751000, 1.000000}".
    return QString::asprintf("{%f, %f, %f, %f}", c.red, c.green, c.blue, 1.0);
}
