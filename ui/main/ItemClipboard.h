#pragma once

#include "ui/main/ItemCommandHost.h"

#include <QByteArray>
#include <QObject>

class ItemCommands;
class QMimeData;

// Copy, cut and paste of items. Copy and cut put the selected items of the active quadrant on the
// clipboard as references (TODOItemDataType) and their web links as text. A cut trashes the items
// at once, as one undo step whose undo brings back each item's earlier state and whose changes
// are sent like any edit. Paste moves the items of a cut back into the active quadrant of their
// own project, and otherwise pastes copies with a new identity; a clipboard without items but with
// text makes an item of the text. Nothing read from the clipboard is ever logged.
class ItemClipboard : public QObject
{
    Q_OBJECT
public:
    static constexpr int kScrollAfterPasteMs = 500;

    ItemClipboard(const ItemCommandServices& services, ItemCommands& commands, QObject* parent = nullptr);

    // The Edit menu's commands.
    void copy();
    void cut();
    void paste();
    // Copy and cut without their usage events.
    void copyToPasteBoardWithCutting(bool cutting);
    // The text a paste makes an item of: the plain text, else the first link or other text the
    // clipboard holds; empty when there is none.
    static QString stringFromPasteboard(const QMimeData& data);

private:
    ItemCommandServices m_services;
    ItemCommands& m_commands;
    // What the last cut put on the clipboard: only these items move when pasted into their own
    // project; anything else on the clipboard (a copy, or a cut of an earlier run) is copied.
    QByteArray m_cutData;
};
