#pragma once

#include "ui/lists/ItemCustomCell.h"
#include "ui/lists/ProjectMainTableCellView.h"

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

#include <functional>

class TODOItem;

// Draws the rows of the master list from the row's object (ArrayTableModel::ObjectRole). An item
// row shows, from the left: the star (its place is kept while it is hidden), the item's picture
// (which carries the completion bar; its place is kept while only the bar would show), the title
// over the item's tags or else the first line of its notes, the assignee's avatar and, on the only
// selected row, a check box that completes the item. Everything is laid out from the row height
// and the user's display settings; the tags and notes line shows only from font tier 5 up. A
// project row is drawn by the ProjectMainTableCellView.
//
// A click on the star, the picture, the avatar or the shown check box becomes a request. The
// title is edited in an FTextField over the title's place.
class ItemMainTableCellView : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr qreal kMinWidthSeparator = 5;  // horizontal margin
    static constexpr qreal kMinHeightSeparator = 2; // vertical margin
    static constexpr qreal kCheckboxSide = 15;

    // Where each part of an item row goes, in the view's coordinates; an empty rectangle for a
    // part that takes no place.
    struct Layout
    {
        QRectF star;
        QRectF image;
        QRectF title;
        QRectF notes;    // the tags or the notes line
        QRectF checkbox; // drawn only on the only selected row, and never while it is transparent
        bool checkboxTransparent = false;
        QRectF avatar;
    };

    // The sources are those of the quadrant rows, whose pieces these rows share.
    explicit ItemMainTableCellView(ItemCustomCell::Sources sources, QObject* parent = nullptr);

    bool isShowingIcon() const;
    bool isShowingStar() const;
    bool isShowingExtraItemInfo() const;
    bool isShowingCompletionBar(const TODOItem& item) const;
    bool isShowingNotes(const TODOItem& item) const;
    bool isShowingTags(const TODOItem& item) const;
    bool isShowingAvatar(const TODOItem& item) const;
    // Whether the shown check box takes clicks; drawn dimmed when not. Always, unless told.
    void setCheckboxEnabled(std::function<bool()> enabled) { m_checkboxEnabled = std::move(enabled); }
    bool isCheckboxEnabled() const { return !m_checkboxEnabled || m_checkboxEnabled(); }

    Layout layout(const QRectF& cell, const TODOItem& item) const;
    // The title's font: struck through once the item is complete.
    QFont titleFont(const TODOItem& item) const;
    // Black, or the overdue colours for an unfinished item due on a day before today; white on
    // the selection's highlight.
    ItemCustomCell::TextColors textColors(const TODOItem& item, bool selected) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

Q_SIGNALS:
    void moveDownOverStar(const QModelIndex& index);
    void moveDownOverImage(const QModelIndex& index);
    void moveDownOverAvatar(const QModelIndex& index);
    void moveDownOverCheckbox(const QModelIndex& index);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    float fontSize() const;
    int smallFontSize() const;
    // Whether the row is the only one selected in its view, the one row that shows the check box.
    static bool isOnlySelectedRow(const QStyleOptionViewItem& option, const QModelIndex& index);
    void paintItem(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                   const TODOItem& item) const;

    ItemCustomCell::Sources m_sources;
    ItemCustomCell m_itemRow; // the quadrant row cell, whose pieces these rows share
    ProjectMainTableCellView m_projectRow;
    QPersistentModelIndex m_pressedCheckbox;
    std::function<bool()> m_checkboxEnabled;
};
