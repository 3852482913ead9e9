/*
 * Paints a tool button as a red field with a bold white count and follows the list's countChanged
 * signal. The count is also kept as the button's text, so painting and screen readers share one
 * source.
 */
#include "ui/main/AttentionNeededCounterSegmentedCell.h"

#include "collaboration/AttentionNeededArrayController.h"

#include <QPainter>

AttentionNeededCounterSegmentedCell::AttentionNeededCounterSegmentedCell(AttentionNeededArrayController* list,
                                                                         QWidget* parent)
    : QToolButton(parent)
{
    setObjectName(QStringLiteral("attentionNeededCounter"));
    setAccessibleName(QStringLiteral("Attention needed"));
    setCounter(list ? list->count() : 0);
    // Without a list the counter starts at 0 and changes only through setCounter.
    if (list)
        connect(list, &AttentionNeededArrayController::countChanged, this,
                [this](qsizetype count) { setCounter(count); });
}

void AttentionNeededCounterSegmentedCell::setCounter(qint64 counter)
{
    m_counter = counter;
    // The text is what screen readers read; the painting covers it.
    setText(AttentionNeededArrayController::counterText(counter));
    update();
    Q_EMIT counterChanged(counter);
}

void AttentionNeededCounterSegmentedCell::paintEvent(QPaintEvent* event)
{
    QToolButton::paintEvent(event);
    QPainter painter(this);
    // Covers what the base class has just drawn, its text included, before the count is drawn
    // again.
    painter.fillRect(rect(), QColor(220, 13, 21));
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, text());
}
