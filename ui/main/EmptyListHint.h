#pragma once

#include <QLabel>

class QAbstractItemView;

// A line of grey text in the middle of a list while it has no rows, saying how to fill it. It lets
// clicks through to the list and is read by screen readers as the list's content.
class EmptyListHint : public QLabel
{
    Q_OBJECT
public:
    EmptyListHint(QAbstractItemView& view, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    QAbstractItemView& m_view;
};
