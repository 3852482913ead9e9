#pragma once

#include "platform/widgets/Popover.h"

#include <QStringList>

// A popover of emoji to pick from with the mouse or the keyboard (Tab and Space); a picked one
// is handed over and the popover closes. The desktop has no character palette that a program can
// open, so the program carries its own.
class EmojiPicker : public Popover
{
    Q_OBJECT
public:
    explicit EmojiPicker(QWidget* parent = nullptr);

    static QStringList emoji();

Q_SIGNALS:
    void picked(const QString& emoji);
};
