#pragma once

#include <QLabel>

// A label whose text wraps and whose minimum height is always that of its wrapped text at its
// current width, so that a layout never gives it less room than its lines need.
class WrappingLabel : public QLabel
{
    Q_OBJECT
public:
    explicit WrappingLabel(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
};
