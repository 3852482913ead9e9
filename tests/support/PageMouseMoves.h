#pragma once

#include <QPoint>
#include <QString>

namespace testsupport {

// Mouse events reach a web page's renderer some time after the view takes them, and a release sent
// right behind the last move can end a drag before the page has taken that move: the drag then
// stops short of where the mouse let go. A drag records in the page where the page last saw the
// mouse (startRecordingMouseMovesScript, before the first move) and releases the button once the
// page has taken the move to the release's point (tookMouseMoveToScript).

// Script that has the page keep the point of the last mouse move it takes from now on.
inline QString startRecordingMouseMovesScript()
{
    return QStringLiteral("(() => {"
                          " if (!window.testMouseMoves) {"
                          "  window.testMouseMoves = { last: null };"
                          "  window.addEventListener('mousemove',"
                          "   (event) => { window.testMouseMoves.last = [event.clientX, event.clientY]; }, true);"
                          " }"
                          " window.testMouseMoves.last = null;"
                          " return true;"
                          "})()");
}

// Script whose value is whether the last move the page took was to `at` (the view's coordinates,
// CSS pixels at zoom 1, within a pixel). The page has then run all of its handlers for that move.
inline QString tookMouseMoveToScript(QPoint at)
{
    return QStringLiteral("(() => { const last = window.testMouseMoves && window.testMouseMoves.last;"
                          " return !!last && Math.abs(last[0] - %1) <= 1 && Math.abs(last[1] - %2) <= 1; })()")
        .arg(at.x())
        .arg(at.y());
}

} // namespace testsupport
