#pragma once

#include "exchange/DropTarget.h"

#include <QString>

#include <optional>

class QMimeData;

// Tasks dragged out of the task-manager application become one item that links back to the task,
// lists the task names and notes in its notes, takes over the due and start dates, and is tagged
// with the task contexts and "omnifocus".
class TaskDropHandler
{
public:
    static DroppedItemPtr handleOmniFocus(const QMimeData& drop, DropTarget* target);

    // The task link in the drag's rich text: from the first "omnifocus:///" up to the next
    // double quote (or the end).
    static std::optional<QString> taskLink(const QByteArray& richText);
};
