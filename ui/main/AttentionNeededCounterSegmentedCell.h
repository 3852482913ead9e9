#pragma once

#include <QPointer>
#include <QToolButton>

class AttentionNeededArrayController;

// The segment of the window that shows how many items need the user's attention: a red field
// with the count in white, ">99" from 100 on. It follows the attention-needed list's count; with
// nothing to attend to there is nothing to show, and the window hides it.
class AttentionNeededCounterSegmentedCell : public QToolButton
{
    Q_OBJECT
public:
    explicit AttentionNeededCounterSegmentedCell(AttentionNeededArrayController* list, QWidget* parent = nullptr);

    qint64 counter() const { return m_counter; }
    void setCounter(qint64 counter);

Q_SIGNALS:
    void counterChanged(qint64 counter);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qint64 m_counter = 0;
};
