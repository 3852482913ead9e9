/*
 * Draws one item row and turns clicks on its parts into signals. paint() fetches the item from the
 * index, contentForItem() copies what the row needs, paintRow() lays the background and clip, and
 * paintContent() fills the places that layout() worked out. editorEvent() builds the content and
 * layout again from the row rectangle, so a part moved in layout() moves for drawing and clicking
 * alike. The preferences are read anew on each call, so a change shows with the next painting.
 * Star pictures are the one result kept between calls.
 */
#include "ui/lists/ItemCustomCell.h"

#include "collaboration/CapManager.h"
#include "model/Overdue.h"
#include "model/TODOItem.h"
#include "model/User.h"
#include "model/Utils.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/ArrayTableModel.h"
#include "platform/widgets/ValueTransformerRegistry.h"
#include "ui/main/FontTier.h"
#include "ui/main/ImageFactory.h"
#include "ui/main/NamedImages.h"

#include <QApplication>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// ItemMainTableCellView.cpp spells out the same four keys; a key renamed in one file alone would
// split the preference between the two kinds of row.
const QString kHidingItemIconsKey = QStringLiteral("kHidingItemIcons");
const QString kHidingAvatarsInItemsKey = QStringLiteral("kHidingAvatarsInItems");
const QString kIsHidingItemTagsKey = QStringLiteral("kIsHidingItemTags");
const QString kIsShowingStarKey = QStringLiteral("kIsShowingStar");

// Compared with the row's width less kSyncMarkerStrip, so a row needs 130 pixels before the avatar
// shows.
constexpr qreal kMinimumWidthForAvatar = 100;
constexpr qreal kTitleInset = 2;
constexpr int kTagFontPixels = 9;
constexpr qreal kTagHeight = 16;

// Sizes are in pixels and rounded, 13.5 to 14; the floor of 1 is there because Qt refuses a pixel
// size of zero or less.
QFont systemFont(qreal pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(qMax(1, qRound(pixels)));
    font.setWeight(weight);
    return font;
}

const TODOItem* itemOf(const QModelIndex& index)
{
    return dynamic_cast<const TODOItem*>(index.data(ArrayTableModel::ObjectRole).value<ManagedObject*>());
}

void drawRowBackground(QPainter& painter, const QStyleOptionViewItem& option)
{
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, &painter, widget);
}

} // namespace

// The pointers in the sources are borrowed and used on later calls, so what they point to must
// outlive this cell.
ItemCustomCell::ItemCustomCell(Sources sources, QObject* parent) : QStyledItemDelegate(parent), m_sources(std::move(sources))
{
}

UserDefaults& ItemCustomCell::defaults() const
{
    return m_sources.defaults ? *m_sources.defaults : UserDefaults::standardUserDefaults();
}

float ItemCustomCell::fontSize() const
{
    return FontTier::currentFontSize(&defaults());
}

float ItemCustomCell::rowHeight() const
{
    return FontTier::currentQuadrantRowHeight(&defaults());
}

int ItemCustomCell::notesFontSize() const
{
    return int(qMax(8.0f, fontSize() - 6));
}

ItemCellContent ItemCustomCell::contentForItem(const TODOItem& item, qreal devicePixelRatio) const
{
    ImageFactory& images = m_sources.images ? *m_sources.images : ImageFactory::sharedInstance();
    // Pictures are rendered at the size they are drawn, so that rows never scale them while painting.
    const int side = qRound(rowHeight() * devicePixelRatio);
    ItemCellContent content;
    content.icon = images.imageOfSize(QSize(side, side), item);
    content.title = item.name().trimmed();
    content.notes = item.descriptionText().trimmed();
    content.completionPercentage = float(item.completionPercentage());
    content.dueDate = item.dueDate();
    content.highlight = item.highlight() && (!m_sources.highlightFollowedOnly || item.following());
    content.hasFiles = !item.files().isEmpty();
    content.frequency = item.frequency();
    content.link = item.macResourceURL();
    content.ownerUsername = item.ownerUsername();
    content.starred = item.starred();
    content.tags = item.getTagNames();
    const TODOList* project = item.list();
    // Three answers are possible: member, no member, not known. Only a definite no sets the
    // warning, so an unset callback or an unknown person leaves the avatar without a border. The
    // invitation is asked for after that, and an unknown one counts as not invited.
    const std::optional<bool> inProject =
        m_sources.userInProject ? m_sources.userInProject(content.ownerUsername, project) : std::nullopt;
    content.ownerNotInProject = inProject.has_value() && !*inProject;
    if (content.ownerNotInProject && m_sources.userInvitedToProject)
        content.ownerInvitedToProject = m_sources.userInvitedToProject(content.ownerUsername, project).value_or(false);
    content.needsSync = item.edited_since() != 0 && (!m_sources.syncing || m_sources.syncing());
    return content;
}

bool ItemCustomCell::isShowingIcon(const ItemCellContent& content) const
{
    return !defaults().boolValue(kHidingItemIconsKey) && !content.icon.isNull();
}

bool ItemCustomCell::isShowingStar() const
{
    return defaults().boolValue(kIsShowingStarKey);
}

bool ItemCustomCell::isShowingTags(const ItemCellContent& content) const
{
    return !defaults().boolValue(kIsHidingItemTagsKey) && !content.tags.isEmpty();
}

// The size test hides the notes for title fonts below 15: 14.9 less 6 is cut to 8, which does not
// pass, while 15 gives 9.
bool ItemCustomCell::isShowingNotes(const ItemCellContent& content) const
{
    return notesFontSize() > 8 && !Utils::firstLineWithContent(content.notes).isEmpty();
}

bool ItemCustomCell::isShowingAvatar(qreal frameWidth) const
{
    return CapManager(defaults()).hasCapability(CapManager::kCollaborationCap)
        && !defaults().boolValue(kHidingAvatarsInItemsKey) && frameWidth >= kMinimumWidthForAvatar && !m_forceHideAvatar;
}

QImage ItemCustomCell::avatar(const ItemCellContent& content) const
{
    if (content.ownerUsername.isEmpty())
        return NamedImages::image(QStringLiteral("UI_Icon_all_no_assignee_80"));
    User owner;
    owner.username = content.ownerUsername;
    return owner.getAvatarIcon();
}

// Works from the row height h. The star's place of 0.6 h stays reserved when no star shows, so
// titles line up either way. For a row of 400 by 30 with picture and avatar, w is 370, the star
// has 0 to 18, the picture 18 to 48, and the title starts at 48 with 370 - 48 - 30 = 292 left.
ItemCustomCell::Layout ItemCustomCell::layout(const QRectF& rowRect, const ItemCellContent& content) const
{
    // The marker has a strip of its own at the right end; the rest is the cell's frame.
    const qreal x = rowRect.x();
    const qreal y = rowRect.y();
    const qreal w = qMax<qreal>(0, rowRect.width() - kSyncMarkerStrip);
    const qreal h = rowRect.height();
    const qreal fs = fontSize();
    const qreal k = isShowingIcon(content) ? 1.6 * h : 0.6 * h;
    const bool avatarShown = isShowingAvatar(w);
    const qreal a = avatarShown ? h : 0;

    Layout at;
    at.icon = QRectF(x + 0.6 * h, y, h, h);
    at.star = QRectF(x, y + (h - 0.6 * h) / 2, 0.6 * h, 0.6 * h);
    // Moved 8 pixels into the marker's strip. paintContent() draws the picture 5 pixels in from
    // each side, so it ends 3 pixels past the frame, well before the marker, which starts 22
    // pixels past it.
    at.avatar = avatarShown ? QRectF(x + w - h + 8, y, h, h) : QRectF();
    const qreal titleLine = QFontMetricsF(systemFont(fs)).height();
    // Tags get their own line from a row height of title line plus 16: with a title line of 19 the
    // row must be 35 high.
    const bool tagsBelow = isShowingTags(content) && h >= titleLine + kTagHeight;
    if (isShowingTags(content) && !tagsBelow) {
        // Too low a row for two lines: the tags follow the title on its line, at most half of it.
        const qreal room = w - k - a;
        // Half of the room is the most the tags get: with 292 free, chips 200 wide are held to 146
        // and paintTags() drops what does not fit. Chips 60 wide leave the title 232.
        const qreal tagsWidth = qMin(room / 2, tagChipsWidth(content.tags));
        const qreal m = int((h - fs) / 2 - 3);
        at.title = QRectF(x + k, y + m, room - tagsWidth, h - m);
        at.tags = QRectF(x + k + room - tagsWidth, y + (h - kTagHeight) / 2, tagsWidth, kTagHeight);
        // notesWidth stays 0 on this path; paintContent() draws no notes on a row that shows tags.
        at.notesBaseline = QPointF(x + k, y + h - fs / 2);
        at.syncMarker = QRectF(x + w + 22, y, 6, h);
        return at;
    }
    if (isShowingNotes(content) || tagsBelow) {
        at.title = QRectF(x + k, y, w - k - a, tagsBelow ? h - kTagHeight : h);
    } else {
        const qreal m = int((h - fs) / 2 - 3); // one line, centred
        at.title = QRectF(x + k, y + m, w - k - a, h - m);
    }
    at.notesBaseline = QPointF(x + k, y + h - fs / 2);
    at.notesWidth = w - k - a;
    at.tags = QRectF(x + k, y + h - kTagHeight, w - k - a, kTagHeight);
    at.syncMarker = QRectF(x + w + 22, y, 6, h);
    return at;
}

bool ItemCustomCell::isOverdue(const ItemCellContent& content) const
{
    const QDateTime now = (m_sources.clock ? *m_sources.clock : Clock::system()).now();
    return isDateOverdue(content.dueDate, now) && content.completionPercentage < 100;
}

void ItemCustomCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (const TODOItem* item = itemOf(index)) {
        paintRow(*painter, option, contentForItem(*item, painter->device() ? painter->device()->devicePixelRatioF() : 1));
        return;
    }
    drawRowBackground(*painter, option);
}

// The content comes by value because the selection is written into it here. The clip and the pens,
// brushes and fonts set while drawing the parts end with restore(), so the view's next row starts
// from the painter state it had.
void ItemCustomCell::paintRow(QPainter& painter, const QStyleOptionViewItem& option, ItemCellContent content) const
{
    drawRowBackground(painter, option);
    content.selected = option.state & QStyle::State_Selected;
    painter.save();
    painter.setClipRect(option.rect);
    paintContent(painter, option, content);
    painter.restore();
}

void ItemCustomCell::paintContent(QPainter& painter, const QStyleOptionViewItem& option, const ItemCellContent& content) const
{
    const Layout at = layout(option.rect, content);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);

    if (isShowingIcon(content))
        painter.drawImage(at.icon, content.icon);

    const TextColors colors = textColors(content);

    if (isShowingTags(content)) {
        paintTags(painter, at.tags, content.tags);
    } else if (isShowingNotes(content)) {
        const QFont notesFont = systemFont(notesFontSize());
        painter.setFont(notesFont);
        painter.setPen(colors.notes);
        const QString line = QFontMetricsF(notesFont).elidedText(Utils::firstLineWithContent(content.notes),
                                                                  Qt::ElideRight, at.notesWidth);
        painter.drawText(at.notesBaseline, line);
    }

    if (isShowingStar())
        painter.drawPixmap(at.star.topLeft(), star(content.starred, at.star.size(), painter.device()->devicePixelRatioF()));

    if (!at.avatar.isEmpty()) {
        const QRectF inset = at.avatar.adjusted(5, 5, -5, -5);
        const QImage picture = avatar(content);
        if (!picture.isNull())
            painter.drawImage(inset, picture);
        // The border is drawn even when the picture is null, so the warning does not depend on it:
        // orange for an invited person, red for one who is not.
        if (content.ownerNotInProject) {
            painter.setPen(QPen(content.ownerInvitedToProject ? QColor(255, 165, 0) : QColor(Qt::red), 3));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(inset, 4, 4);
        }
    }

    // One marker serves two states, and the unsent edit wins: a selected row with one is yellow,
    // not green.
    if (content.needsSync || content.selected) {
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(content.needsSync ? QColor(Qt::yellow) : QColor(Qt::green));
        painter.drawRoundedRect(at.syncMarker.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    }

    const QFont font = titleFont(content);
    painter.setFont(font);
    painter.setPen(colors.title);
    const QRectF titleArea = at.title.adjusted(kTitleInset, 0, -kTitleInset, 0);
    painter.drawText(titleArea, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     fitTitle(content.title, font, titleArea.width()));
}

ItemCustomCell::TextColors ItemCustomCell::textColors(const ItemCellContent& content) const
{
    if (content.selected)
        return {Qt::white, Qt::white};
    if (isOverdue(content))
        return {Utils::textColorForOverdue(), Utils::notesTextColorForOverdue()};
    return {Qt::black, Utils::colorWithHexColorString(QStringLiteral("2C3539"))};
}

QFont ItemCustomCell::titleFont(const ItemCellContent& content) const
{
    QFont font = systemFont(fontSize(), content.highlight ? QFont::DemiBold : QFont::Normal);
    font.setStrikeOut(content.completionPercentage >= 100);
    return font;
}

QString ItemCustomCell::fitTitle(const QString& title, const QFont& font, qreal width)
{
    // Qt cuts between whole characters (grapheme clusters), never inside a surrogate pair.
    return QFontMetricsF(font).elidedText(title, Qt::ElideRight, width);
}

// The size is in logical pixels. The picture is scaled to device pixels and then told the ratio,
// so drawPixmap() at a point draws it at its logical size: a star of 18 at ratio 2 is scaled to
// 36.
QPixmap ItemCustomCell::star(bool starred, const QSizeF& size, qreal devicePixelRatio) const
{
    const QSize pixels = (size * devicePixelRatio).toSize();
    // Packs state, width and height into separate bits, which holds while both sizes stay below
    // 1048576: a starred 36 by 36 gives 1 at bit 40, 36 from bit 20 and 36 from bit 0.
    const quint64 key = (quint64(starred) << 40) | (quint64(quint32(pixels.width())) << 20) | quint32(pixels.height());
    if (const auto found = m_stars.constFind(key); found != m_stars.constEnd())
        return *found;
    const QImage image =
        ValueTransformerRegistry::shared().transformedValue(QStringLiteral("StarredToNSImage"), starred).value<QImage>();
    QPixmap scaled = QPixmap::fromImage(image.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    scaled.setDevicePixelRatio(devicePixelRatio);
    m_stars.insert(key, scaled);
    return scaled;
}

// Must use the same font, padding of 10 and gap of 3 as paintTags(). The last gap is counted as
// well: texts of 20 and 30 give 33 + 43 = 76, while the chips end at 73.
qreal ItemCustomCell::tagChipsWidth(const QStringList& tags)
{
    const QFontMetricsF metrics(systemFont(kTagFontPixels));
    qreal width = 0;
    for (const QString& tag : tags)
        width += metrics.horizontalAdvance(tag) + 10 + 3;
    return width;
}

void ItemCustomCell::paintTags(QPainter& painter, const QRectF& area, const QStringList& tags)
{
    const QFont font = systemFont(kTagFontPixels);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    qreal x = area.x();
    for (const QString& tag : tags) {
        const qreal width = metrics.horizontalAdvance(tag) + 10;
        // Stops at the first chip that does not fit, so a shorter tag after it is left out too and
        // the order stays that of the list.
        if (x + width > area.right())
            break; // one line: what does not fit is left out
        const QRectF chip(x, area.y() + 1, width, area.height() - 2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xCC, 0xDD, 0xF5));
        painter.drawRoundedRect(chip, chip.height() / 2, chip.height() / 2);
        painter.setPen(QColor(0x1F, 0x3A, 0x60));
        painter.drawText(chip, Qt::AlignCenter, tag);
        x += width + 3;
    }
}

bool ItemCustomCell::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                 const QModelIndex& index)
{
    const auto* mouse = event->type() == QEvent::MouseButtonRelease ? static_cast<QMouseEvent*>(event) : nullptr;
    const TODOItem* item = mouse && mouse->button() == Qt::LeftButton ? itemOf(index) : nullptr;
    if (!item)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    // The default ratio of 1 is enough here: the click needs the places and whether there is a
    // picture, not its pixels.
    const ItemCellContent content = contentForItem(*item);
    const Layout at = layout(option.rect, content);
    const QPointF point = mouse->position();
    // Star and picture are tested for showing as well as for position, since layout() gives them a
    // place even when they are hidden.
    if (isShowingStar() && at.star.contains(point)) {
        Q_EMIT flipStarForSelectedItems(index);
        return true;
    }
    if (isShowingIcon(content) && at.icon.contains(point)) {
        Q_EMIT showIcons(index);
        return true;
    }
    if (!at.avatar.isEmpty() && at.avatar.contains(point)) {
        Q_EMIT showCollaborators(index);
        return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
