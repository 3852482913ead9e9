#pragma once

#include <QApplication>
#include <QList>
#include <QMouseEvent>
#include <QPoint>
#include <QTest>
#include <QWidget>

namespace testsupport {

// A drag with the mouse as a person makes it on `widget`: a press at `start`, moves with the button
// held through `path`, and the release at its end.
inline void dragWithTheMouse(QWidget& widget, const QPoint& start, const QList<QPoint>& path)
{
    QTest::mousePress(&widget, Qt::LeftButton, {}, start);
    for (const QPoint& step : path) {
        QMouseEvent move(QEvent::MouseMove, QPointF(step), widget.mapToGlobal(QPointF(step)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&widget, &move);
    }
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, path.last());
}

} // namespace testsupport
