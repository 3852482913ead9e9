/*
 * Closes a window's direct child windows once its own close is accepted; a refused close leaves
 * them open.
 */
#include "ui/main/MyWindow.h"

#include <QCloseEvent>

MyWindow::MyWindow(QWidget* parent) : QMainWindow(parent)
{
}

void MyWindow::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    if (!event->isAccepted())
        return;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isWindow())
            child->close();
}
