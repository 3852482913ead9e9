#pragma once

#include <QPointer>
#include <QWidget>

// The tutorial's highlight: it lies over the whole of a window, lets every mouse event through to
// the window under it, and draws a blue frame around one of the window's views. The frame follows
// the view when it (or anything it sits in) moves or changes size.
class OverlayView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kBorderWidth = 4;

    explicit OverlayView(QWidget* window);

    // The view to frame; none drops the frame.
    void setOverlayView(QWidget* view);
    QWidget* overlayView() const { return m_view; }
    // Where the frame is drawn, in this view's coordinates; empty without a framed view.
    QRect framedRect() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void watch(QWidget* view, bool watching);

    QPointer<QWidget> m_view;
};
