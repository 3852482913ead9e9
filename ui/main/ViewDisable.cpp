/*
 * Recurses through direct child widgets, setting each child's own enabled state after its
 * descendants'.
 */
#include "ui/main/ViewDisable.h"

#include <QWidget>

void disableControls(QWidget& view, bool disable)
{
    for (QWidget* child : view.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        disableControls(*child, disable);
        child->setEnabled(!disable);
    }
}
