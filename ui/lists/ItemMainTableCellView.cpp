/*
 * Draws the rows of a table that mixes projects and items, edits an item's title in place and
 * turns clicks into signals. paint() hands a project to m_projectRow and draws an item itself,
 * borrowing content, star, avatar and colours from the embedded m_itemRow. layout() is the common
 * ground of painting, title editor and click tests, so a part moved there moves in all three. A
 * check box click spans two events: the press is remembered in m_pressedCheckbox and the next left
 * release on an item row settles it.
 */
#include "ui/lists/ItemMainTableCellView.h"

#include "collaboration/CapManager.h"
#include "model/Overdue.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/User.h"
#include "model/Utils.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/ArrayTableModel.h"
#include "ui/main/FTextField.h"
#include "ui/main/FontTier.h"
#include "ui/main/ImageFactory.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontDatabase>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

const QString kHidingItemIconsKey = QStringLiteral("kHidingItemIcons");
const QString kHidingAvatarsInItemsKey = QStringLiteral("kHidingAvatarsInItems");
const QString kIsHidingItemTagsKey = QStringLiteral("kIsHidingItemTags");
const QString kIsShowingStarKey = QStringLiteral("kIsShowingStar");

// The smallest size of the tags and notes line; the line shows only where it can be larger.
constexpr int kSmallestSmallFont = 8;

QFont systemFont(qreal pixels)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(qMax(1, qRound(pixels)));
    return font;
}

ManagedObject* rowObject(const QModelIndex& index)
{
    return index.data(ArrayTableModel::ObjectRole).value<ManagedObject*>();
}

UserDefaults& defaultsOf(const ItemCustomCell::Sources& sources)
{
    return sources.defaults ? *sources.defaults : UserDefaults::standardUserDefaults();
}

// The largest square of the picture's place, centred in it: pictures are drawn unstretched.
QRectF centredSquare(const QRectF& place)
{
    const qreal side = qMin(place.width(), place.height());
    return QRectF(place.center().x() - side / 2, place.center().y() - side / 2, side, side);
}

} // namespace

// Copies the sources for m_sources and moves them into m_itemRow. Members are set up in the order
// of their declaration, so m_sources has to be declared first or it would copy emptied sources.
ItemMainTableCellView::ItemMainTableCellView(ItemCustomCell::Sources sources, QObject* parent)
    : QStyledItemDelegate(parent), m_sources(sources), m_itemRow(std::move(sources))
{
}

float ItemMainTableCellView::fontSize() const
{
    return FontTier::currentFontSize(&defaultsOf(m_sources));
}

// A title font of 15 gives 9 and lets tags and notes show; at 14 the result is 8 and the line goes
// away.
int ItemMainTableCellView::smallFontSize() const
{
    return int(qMax(float(kSmallestSmallFont), fontSize() - 6));
}

// Asks the preference and not the picture: an item without a picture keeps the empty place, so
// titles stay in line.
bool ItemMainTableCellView::isShowingIcon() const
{
    return !defaultsOf(m_sources).boolValue(kHidingItemIconsKey);
}

bool ItemMainTableCellView::isShowingStar() const
{
    return defaultsOf(m_sources).boolValue(kIsShowingStarKey);
}

bool ItemMainTableCellView::isShowingExtraItemInfo() const
{
    return !defaultsOf(m_sources).boolValue(ImageFactory::kIsHidingExtraInfoKey);
}

bool ItemMainTableCellView::isShowingCompletionBar(const TODOItem& item) const
{
    return isShowingExtraItemInfo() && item.completionPercentage() > 0;
}

bool ItemMainTableCellView::isShowingNotes(const TODOItem& item) const
{
    return smallFontSize() > kSmallestSmallFont && !Utils::firstLineWithContent(item.descriptionText()).isEmpty();
}

// Needs the larger small font as the notes do; ItemCustomCell shows tags at every font size.
bool ItemMainTableCellView::isShowingTags(const TODOItem& item) const
{
    return !defaultsOf(m_sources).boolValue(kIsHidingItemTagsKey) && !item.tags().isEmpty()
        && smallFontSize() > kSmallestSmallFont;
}

// The hiding preference is reached only without the collaboration capability; with it, the avatar
// shows on each item row.
bool ItemMainTableCellView::isShowingAvatar(const TODOItem& item) const
{
    UserDefaults& defaults = defaultsOf(m_sources);
    if (CapManager(defaults).hasCapability(CapManager::kCollaborationCap))
        return true;
    if (!defaults.boolValue(kHidingAvatarsInItemsKey))
        return true;
    // Avatars hidden: only an assignee whose picture has arrived shows.
    User owner;
    owner.username = item.ownerUsername();
    return !owner.username.isEmpty() && !owner.getAvatarIcon().isNull();
}

// Star and picture are placed from the left, check box and avatar from the right, and the title
// gets what is between. x and right are offsets within the cell, which is why x0 is added for each
// rectangle. A hidden picture or avatar leaves an empty rectangle and gives its room to the title;
// the places of the star and the check box stay reserved.
ItemMainTableCellView::Layout ItemMainTableCellView::layout(const QRectF& cell, const TODOItem& item) const
{
    const qreal W = kMinWidthSeparator;
    const qreal H = kMinHeightSeparator;
    const qreal x0 = cell.x();
    const qreal y0 = cell.y();
    const qreal h = cell.height() - 2 * H;

    Layout at;
    at.star = QRectF(x0 + W, y0 + H + 0.2 * h, 0.6 * h, 0.6 * h);
    qreal x = 0.6 * h + 2 * W;
    if (isShowingIcon() || isShowingCompletionBar(item)) {
        // The completion bar under the picture takes the lower part of its place.
        const qreal bar = isShowingCompletionBar(item) ? 0.15 * h + H : 0;
        at.image = QRectF(x0 + x, y0 + H, 1.5 * h, h - bar);
        x += 1.5 * h + W;
    }
    qreal right = cell.width() - (kCheckboxSide + W);
    at.checkbox = QRectF(x0 + right, y0 + (cell.height() - kCheckboxSide) / 2, kCheckboxSide, kCheckboxSide);
    // Tells paintItem() to leave the box out when the row is too low to hold it.
    at.checkboxTransparent = h < kCheckboxSide;
    if (isShowingAvatar(item)) {
        right -= h + W;
        at.avatar = QRectF(x0 + right, y0 + H, h, h);
    }
    const qreal width = right - x - W;
    if (isShowingTags(item) || isShowingNotes(item)) {
        // The two lines share the height 6 to 4 and meet without a gap: with h 32 and H 2 the
        // title runs from 4 to 22 and the lower line from 22 to 34.
        const qreal line = (h - H) * 0.4;
        at.title = QRectF(x0 + x, y0 + 2 * H, width, (h - H) * 0.6);
        at.notes = QRectF(x0 + x, y0 + h + H - line, width, line);
    } else {
        at.title = QRectF(x0 + x, y0 + H, width, h);
    }
    return at;
}

// setEditorData() gives the same font to the editor, so the text keeps its size and strike-out
// while it is edited.
QFont ItemMainTableCellView::titleFont(const TODOItem& item) const
{
    QFont font = systemFont(fontSize());
    font.setStrikeOut(item.completionPercentage() > 99);
    return font;
}

// Fills just the three fields that ItemCustomCell::textColors() reads, so both kinds of row follow
// one rule. If that method comes to read another field, it must be set here too.
ItemCustomCell::TextColors ItemMainTableCellView::textColors(const TODOItem& item, bool selected) const
{
    ItemCellContent content;
    content.dueDate = item.dueDate();
    content.completionPercentage = float(item.completionPercentage());
    content.selected = selected;
    return m_itemRow.textColors(content);
}

bool ItemMainTableCellView::isOnlySelectedRow(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    if (!view || !view->selectionModel())
        return false;
    const QItemSelection selection = view->selectionModel()->selection();
    // One row can be selected as several ranges, so each range is checked instead of their number.
    // For an index in row 4, a range of rows 4 to 5 fails on its bottom. The empty test is needed
    // because all_of is true for no ranges.
    return !selection.isEmpty() && std::all_of(selection.cbegin(), selection.cend(), [&index](const QItemSelectionRange& range) {
               return range.top() == index.row() && range.bottom() == index.row();
           });
}

void ItemMainTableCellView::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    ManagedObject* object = rowObject(index);
    if (const auto* project = dynamic_cast<const TODOList*>(object)) {
        // A project row is drawn whole by its own painter, so this returns before the item
        // background is laid under it.
        m_projectRow.paint(*painter, option, *project);
        return;
    }
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
    if (const auto* item = dynamic_cast<const TODOItem*>(object)) {
        painter->save();
        painter->setClipRect(option.rect);
        paintItem(*painter, option, index, *item);
        painter->restore();
    }
}

void ItemMainTableCellView::paintItem(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                                      const TODOItem& item) const
{
    const qreal pixelRatio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const ItemCellContent content = m_itemRow.contentForItem(item, pixelRatio);
    const Layout at = layout(option.rect, item);
    const bool selected = option.state & QStyle::State_Selected;
    const ItemCustomCell::TextColors colors = textColors(item, selected);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);

    if (isShowingStar())
        painter.drawPixmap(at.star.topLeft(), m_itemRow.star(content.starred, at.star.size(), pixelRatio));
    if (isShowingIcon() && !content.icon.isNull())
        painter.drawImage(centredSquare(at.image), content.icon);

    if (isShowingTags(item)) {
        ItemCustomCell::paintTags(painter, at.notes, content.tags);
    } else if (isShowingNotes(item)) {
        const QFont notesFont = systemFont(smallFontSize());
        painter.setFont(notesFont);
        painter.setPen(colors.notes);
        painter.drawText(at.notes, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetricsF(notesFont).elidedText(Utils::firstLineWithContent(content.notes),
                                                             Qt::ElideRight, at.notes.width()));
    }

    if (!at.avatar.isEmpty()) {
        const QImage picture = m_itemRow.avatar(content);
        if (!picture.isNull())
            painter.drawImage(centredSquare(at.avatar), picture);
    }

    if (!at.checkboxTransparent && isOnlySelectedRow(option, index)) {
        QStyleOptionButton box;
        box.rect = at.checkbox.toRect();
        box.state = (isCheckboxEnabled() ? QStyle::State_Enabled : QStyle::State_None)
                    | (item.state() == 1 ? QStyle::State_On : QStyle::State_Off);
        const QWidget* widget = option.widget;
        (widget ? widget->style() : QApplication::style())->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &painter, widget);
    }

    const QFont font = titleFont(item);
    painter.setFont(font);
    painter.setPen(colors.title);
    painter.drawText(at.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     ItemCustomCell::fitTitle(content.title, font, at.title.width()));
}

QWidget* ItemMainTableCellView::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    // Null keeps the view from opening an editor on a project or empty row. The parent owns the
    // field made below.
    if (!dynamic_cast<const TODOItem*>(rowObject(index)))
        return nullptr;
    auto* field = new FTextField(parent);
    field->setObjectName(QStringLiteral("masterListTitleField"));
    field->setAccessibleName(QStringLiteral("Title"));
    field->setFrame(false);
    return field;
}

void ItemMainTableCellView::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                 const QModelIndex& index) const
{
    if (const auto* item = dynamic_cast<const TODOItem*>(rowObject(index)))
        editor->setGeometry(layout(option.rect, *item).title.toAlignedRect());
}

void ItemMainTableCellView::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* field = qobject_cast<FTextField*>(editor);
    const auto* item = dynamic_cast<const TODOItem*>(rowObject(index));
    if (!field || !item)
        return;
    field->setFont(titleFont(*item));
    // The name as stored, while the row shows it trimmed: spaces at its ends appear in the editor.
    field->setText(item->name());
}

void ItemMainTableCellView::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    // Passes the text on as typed, untrimmed and even when empty.
    if (auto* field = qobject_cast<FTextField*>(editor))
        model->setData(index, field->text(), Qt::EditRole);
}

bool ItemMainTableCellView::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                        const QModelIndex& index)
{
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool release = event->type() == QEvent::MouseButtonRelease;
    const auto* mouse = press || release ? static_cast<QMouseEvent*>(event) : nullptr;
    const auto* item = mouse && mouse->button() == Qt::LeftButton ? dynamic_cast<const TODOItem*>(rowObject(index)) : nullptr;
    if (!item)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const Layout at = layout(option.rect, *item);
    const QPointF point = mouse->position();

    // The check box shows on the only selected row; a press on it keeps the selection as it is.
    const bool onCheckbox = at.checkbox.contains(point);
    if (press) {
        if (onCheckbox && isOnlySelectedRow(option, index)) {
            // A press on a disabled box is used up but not remembered, so the release emits
            // nothing for it.
            if (isCheckboxEnabled())
                m_pressedCheckbox = index;
            return true;
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    // The release counts when it lands on the box of the pressed row; anywhere else on an item row
    // it cancels the click, and no other part acts on it. The press is forgotten before the signal
    // goes out, so a slot finds no click pending. The index is persistent: it follows its row when
    // rows move and turns invalid when the row is removed.
    if (m_pressedCheckbox.isValid()) {
        const bool sameBox = m_pressedCheckbox == index && onCheckbox;
        m_pressedCheckbox = QPersistentModelIndex();
        if (sameBox)
            Q_EMIT moveDownOverCheckbox(index);
        return true;
    }
    if (isShowingStar() && at.star.contains(point)) {
        Q_EMIT moveDownOverStar(index);
        return true;
    }
    // The whole place of 1.5 h takes the click, also beside the centred square and when the item
    // has no picture.
    if (isShowingIcon() && at.image.contains(point)) {
        Q_EMIT moveDownOverImage(index);
        return true;
    }
    // No test for showing is needed: a hidden avatar leaves an empty rectangle, which contains no
    // point.
    if (at.avatar.contains(point)) {
        Q_EMIT moveDownOverAvatar(index);
        return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
