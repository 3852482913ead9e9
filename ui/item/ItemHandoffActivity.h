#pragma once

#include <QUrl>

// The "Viewing Item" activity that would let another of the user's devices pick up the shown item.
// The Linux desktop has no such hand-over between devices, so becoming current and being
// invalidated change nothing; the panel still says when either happens, in one place.
class ItemHandoffActivity
{
public:
    void becomeCurrent(const QUrl& itemWebUrl) { Q_UNUSED(itemWebUrl); }
    void invalidate() {}
};
