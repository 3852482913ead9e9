#pragma once

#include <QAbstractButton>
#include <QColor>

// A round summary button of the item panel (completion, effort, dates, reminder): its title in the
// middle, a circle in the tint colour around it, an optional progress ring over the circle and an
// optional mark at the top right (a recurrence). It keeps the interface of the shared round buttons
// of the main window, which will take its place.
class SummaryCircleButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit SummaryCircleButton(QWidget* parent = nullptr);

    void setTitle(const QString& title, const QColor& color);
    QColor titleColor() const { return m_titleColor; }
    void setTintColor(const QColor& color);
    QColor tintColor() const { return m_tintColor; }
    void setExtraInfo(bool extraInfo);
    bool extraInfo() const { return m_extraInfo; }
    // 0 to 1; drawn only by buttons that show a ring.
    void setProgress(double progress);
    double progress() const { return m_progress; }
    void setShowsProgress(bool shows);

    QSize sizeHint() const override { return {44, 44}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_titleColor;
    QColor m_tintColor;
    bool m_extraInfo = false;
    double m_progress = 0;
    bool m_showsProgress = false;
};
