#pragma once

#include <QWidget>

class QToolButton;

// A grid of emoji to pick one from with the mouse or the keyboard (arrows or Tab, then Return or
// Space): the stand-in for the desktop's character palette beside a text input. Shown in a
// Popover by the view that offers it.
class EmojiPalette : public QWidget
{
    Q_OBJECT
public:
    explicit EmojiPalette(QWidget* parent = nullptr);

    QList<QToolButton*> buttons() const { return m_buttons; }

Q_SIGNALS:
    void emojiChosen(const QString& emoji);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QToolButton*> m_buttons;
};
