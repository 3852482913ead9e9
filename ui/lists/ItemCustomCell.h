#pragma once

#include "ui/lists/ItemCellContent.h"

#include <QHash>
#include <QPixmap>
#include <QRectF>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

class Clock;
class ImageFactory;
class TODOItem;
class TODOList;
class UserDefaults;

// Draws an item as one row of an item table, from the row's item (ArrayTableModel::ObjectRole):
// the item's picture, an optional star to the left of it, the title (struck through when complete,
// semibold when highlighted, coloured when overdue), under it the item's tags or else the first
// line of its notes, the assignee's avatar at the right with a warning border when the assignee is
// no project member, and a thin marker at the right end for an unsent edit or the selected row.
// Rows are as high as the font tier asks (one setting for every item table); the text grows with it.
// Clicks on the star, the picture and the avatar become requests.
class ItemCustomCell : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // Whether a person is a member of (invited to) a project: nothing when that is not known.
    using Membership = std::function<std::optional<bool>(const QString& email, const TODOList* project)>;

    struct Sources
    {
        UserDefaults* defaults = nullptr; // the user's defaults when none is given
        const Clock* clock = nullptr;           // the system clock when none is given
        ImageFactory* images = nullptr;         // the shared item pictures when none is given
        Membership userInProject;
        Membership userInvitedToProject;
        // Whether edits go anywhere (a signed-in account): without one no row waits to sync, so the
        // unsent mark stays away. Unset: edits always go.
        std::function<bool()> syncing;
        // The inbox marks only the items the user follows.
        bool highlightFollowedOnly = false;
    };

    // Where each part of a row goes, in the view's coordinates.
    struct Layout
    {
        QRectF icon;
        QRectF star;
        QRectF title;
        QPointF notesBaseline; // the notes' one line starts here
        qreal notesWidth = 0;
        QRectF tags;
        QRectF avatar;         // empty when no avatar shows
        QRectF syncMarker;
    };

    // The right end of a row that the sync marker stands in.
    static constexpr qreal kSyncMarkerStrip = 30;

    explicit ItemCustomCell(Sources sources, QObject* parent = nullptr);

    // Never show avatars in this table.
    bool forceHideAvatar() const { return m_forceHideAvatar; }
    void setForceHideAvatar(bool hide) { m_forceHideAvatar = hide; }

    ItemCellContent contentForItem(const TODOItem& item, qreal devicePixelRatio = 1) const;
    Layout layout(const QRectF& rowRect, const ItemCellContent& content) const;

    float fontSize() const;
    float rowHeight() const;
    int notesFontSize() const;
    bool isShowingIcon(const ItemCellContent& content) const;
    bool isShowingStar() const;
    bool isShowingTags(const ItemCellContent& content) const;
    bool isShowingNotes(const ItemCellContent& content) const;
    bool isShowingAvatar(qreal frameWidth) const;
    // The assignee's picture, or the no-assignee picture.
    QImage avatar(const ItemCellContent& content) const;

    // Selected rows are white on the highlight; an overdue item that is not done gets the overdue colours.
    struct TextColors
    {
        QColor title;
        QColor notes;
    };
    TextColors textColors(const ItemCellContent& content) const;
    // Semibold for a highlighted item, struck through once complete.
    QFont titleFont(const ItemCellContent& content) const;
    // The title cut at its end to fit the width, on a character boundary.
    static QString fitTitle(const QString& title, const QFont& font, qreal width);
    // The star at the size it is drawn, scaled once per size.
    QPixmap star(bool starred, const QSizeF& size, qreal devicePixelRatio) const;
    // The tags as chips on one line; what does not fit is left out.
    static void paintTags(QPainter& painter, const QRectF& area, const QStringList& tags);
    static qreal tagChipsWidth(const QStringList& tags); // the chips side by side

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Draws a row whose content its list has already taken from the item (the selection comes from
    // the option).
    void paintRow(QPainter& painter, const QStyleOptionViewItem& option, ItemCellContent content) const;

Q_SIGNALS:
    void flipStarForSelectedItems(const QModelIndex& index);
    void showIcons(const QModelIndex& index);
    void showCollaborators(const QModelIndex& index);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    UserDefaults& defaults() const;
    bool isOverdue(const ItemCellContent& content) const;
    void paintContent(QPainter& painter, const QStyleOptionViewItem& option, const ItemCellContent& content) const;

    Sources m_sources;
    bool m_forceHideAvatar = false;
    mutable QHash<quint64, QPixmap> m_stars; // by starred and pixel size
};
