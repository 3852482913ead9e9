#pragma once

#include <QTextEdit>

// The notes of an item written as a checklist: a click on a check box character ("☐" or "☑")
// ticks or unticks it, as an edit of the text, without moving the caret. The pointer becomes a
// pointing hand over the boxes.
class SubTaskTextView : public QTextEdit
{
    Q_OBJECT
public:
    static constexpr QChar kOpenBox = QChar(0x2610);
    static constexpr QChar kTickedBox = QChar(0x2611);

    explicit SubTaskTextView(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // The position of the character under a point of the viewport, or -1 beyond the text.
    int characterAt(const QPoint& point) const;
};
