/*
 * Answers questions about the selected project by reading the main window at each call, so nothing
 * is cached and the answers follow the current selection. Missing projects or lists give empty
 * results, or white for a colour.
 */
#include "shell/WindowProjectView.h"

#include "model/TODOList.h"
#include "platform/widgets/ValueTransformerRegistry.h"
#include "ui/main/ItemLists.h"
#include "ui/main/MainWindowController.h"

TODOList* WindowProjectView::selectedProject() const
{
    return m_window.getSelectedProject();
}

int WindowProjectView::activeQuadrant() const
{
    return m_window.activeQuadrant();
}

QList<TODOItem*> WindowProjectView::arrangedItems(int quadrant) const
{
    const ArrayController* list = m_window.controllerForQuadrant(quadrant);
    return list ? ItemLists::arrangedItems(*list) : QList<TODOItem*>();
}

QList<TODOItem*> WindowProjectView::selectedItems(int quadrant) const
{
    const ArrayController* list = m_window.controllerForQuadrant(quadrant);
    return list ? ItemLists::selectedItems(*list) : QList<TODOItem*>();
}

QString WindowProjectView::quadrantName(int quadrant) const
{
    const TODOList* project = selectedProject();
    // The range is checked before the conversion to unsigned, which would turn -1 into a huge
    // number.
    return project && quadrant >= 0 && quadrant < 4 ? project->nameForQuadrant(unsigned(quadrant)) : QString();
}

QColor WindowProjectView::quadrantColor(int quadrant) const
{
    const TODOList* project = selectedProject();
    if (!project)
        return Qt::white;
    // The order sets the meaning of the index: quadrant 0 is the first colour and 3 the fourth.
    const QString colors[] = {project->colorFirstQuadrant(), project->colorSecondQuadrant(), project->colorThirdQuadrant(),
                              project->colorFourthQuadrant()};
    // The array is indexed only within 0 to 3; another number, or a text that gives no valid
    // colour, ends as white below.
    const QColor color = quadrant >= 0 && quadrant < 4
        ? ValueTransformerRegistry::shared()
              .transformedValue(QStringLiteral("StringToColorTransformer"), colors[quadrant])
              .value<QColor>()
        : QColor();
    return color.isValid() ? color : QColor(Qt::white);
}
