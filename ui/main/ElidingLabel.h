#pragma once

#include <QLabel>

// A one-line label for text of any length in a strip of fixed height: a text wider than the label
// ends in an ellipsis instead of taking more lines, and pointing at it shows the whole text.
// `text()` is always the whole text.
class ElidingLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidingLabel(QWidget* parent = nullptr);

    // Whether the text is too wide for the label and shows shortened.
    bool isElided() const;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
