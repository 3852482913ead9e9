#include "ui/main/MainSplitView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QSplitterHandle>

namespace {

class DividerHandle : public QSplitterHandle
{
public:
    DividerHandle(Qt::Orientation orientation, MainSplitView* parent) : QSplitterHandle(orientation, parent), m_view(parent)
    {
    }

protected:
    // A plain grey line. Drawn here rather than by a style sheet on the split view: a style sheet
    // there would put every widget of the window's panes under the style sheet engine, which costs
    // each of them at every polish, size hint and paint.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(204, 204, 204));
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        const int divider = m_view->indexOf(this) - 1;
        if (divider >= 0)
            Q_EMIT m_view->collapseRequested(divider);
        event->accept();
    }

private:
    MainSplitView* m_view;
};

} // namespace

MainSplitView::MainSplitView(QWidget* parent) : QSplitter(Qt::Horizontal, parent)
{
    setHandleWidth(1);
    setOpaqueResize(true);
    connect(this, &QSplitter::splitterMoved, this, [this] {
        m_lastWidths = sizes();
        Q_EMIT panesResized();
    });
}

QList<int> MainSplitView::paneWidths() const
{
    return sizes();
}

void MainSplitView::setPaneWidths(const QList<int>& widths)
{
    setSizes(widths);
    m_lastWidths = sizes();
    Q_EMIT panesResized();
}

bool MainSplitView::isCollapsed(int paneIndex) const
{
    const QList<int> widths = sizes();
    return paneIndex >= 0 && paneIndex < widths.size() && widths.at(paneIndex) == 0;
}

QSplitterHandle* MainSplitView::createHandle()
{
    return new DividerHandle(orientation(), this);
}

void MainSplitView::resizeEvent(QResizeEvent* event)
{
    const QList<int> before = m_lastWidths;
    QSplitter::resizeEvent(event);
    const int oldWidth = event->oldSize().width();
    if (!m_shareOut || before.size() != count() || oldWidth <= 0 || oldWidth == width()) {
        m_lastWidths = sizes();
        Q_EMIT panesResized();
        return;
    }
    setPaneWidths(m_shareOut(before, oldWidth));
}
