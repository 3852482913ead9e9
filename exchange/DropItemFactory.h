#pragma once

#include "exchange/DropTarget.h"
#include "exchange/DropSnapshot.h"

#include <QString>

#include <optional>

class QMimeData;

// Item icons of dropped content.
namespace DropIcons {
inline const QString kEnvelope = QStringLiteral("green_envelope128.png");
inline const QString kPen = QStringLiteral("green_pen128.png");
inline const QString kFileCabinet = QStringLiteral("green_filecabinet128.png");
inline const QString kWorld = QStringLiteral("green_world128.png");
} // namespace DropIcons

// Makes items from dropped addresses, note links and content of no recognised kind, and is the
// common last step of every other kind of drop. A null target makes no item.
class DropItemFactory
{
public:
    // Without a title the drag's text is the title, "Dragged item" when it has none (a given
    // title, even an empty one, is kept); without a link the dragged URL is the link.
    static DroppedItemPtr handleLink(const DropSnapshot& drop, DropTarget* target,
                                     const std::optional<QString>& title, const QString& icon,
                                     const std::optional<QString>& link, const std::optional<QString>& notes);

    // The text as title, linked "mailto:" with it.
    static DroppedItemPtr handleEmailAddress(const QMimeData& drop, DropTarget* target);
    // The whole text as title, linked "mailto:" with the address between the angle brackets.
    static DroppedItemPtr handleRichEmailAddress(const QMimeData& drop, DropTarget* target);
    // The plain text of the note link's HTML as title, linked with the "evernote:" text.
    static DroppedItemPtr handleEvernote(const QMimeData& drop, DropTarget* target);
    // An item from the drag's text, with the pen icon and the dragged URL.
    static DroppedItemPtr handleOther(const QMimeData& drop, DropTarget* target);

    // The title of a dropped file or folder: its name without the last extension (the whole
    // name when that would leave nothing, as for ".profile").
    static QString titleForFile(const QString& path);
};
