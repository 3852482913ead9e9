#pragma once

#include <QList>
#include <QSplitter>

#include <functional>

// The main window's split view: panes side by side with one-point dividers. A pane of width 0 is
// collapsed. When the split view's width changes, its owner decides how the change is shared out
// among the panes (shareOutWidth); a double click on a divider asks to collapse the panel beside
// it. After every change of the panes' widths (a resize, a drag, a toggle) it tells its owner.
class MainSplitView : public QSplitter
{
    Q_OBJECT
public:
    explicit MainSplitView(QWidget* parent = nullptr);

    // Gets the widths before the resize and the width before it; returns the new widths.
    using ShareOut = std::function<QList<int>(const QList<int>& oldWidths, int oldWidth)>;
    void setShareOut(ShareOut shareOut) { m_shareOut = std::move(shareOut); }

    QList<int> paneWidths() const;
    // Sets the widths (0 collapses a collapsible pane) and tells the owner.
    void setPaneWidths(const QList<int>& widths);
    bool isCollapsed(int paneIndex) const;

Q_SIGNALS:
    void panesResized();
    void collapseRequested(int dividerIndex);

protected:
    QSplitterHandle* createHandle() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ShareOut m_shareOut;
    QList<int> m_lastWidths; // as the owner last saw them
};
