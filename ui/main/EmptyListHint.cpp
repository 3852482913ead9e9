#include "ui/main/EmptyListHint.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>

EmptyListHint::EmptyListHint(QAbstractItemView& view, const QString& text)
    : QLabel(text, view.viewport()), m_view(view)
{
    setObjectName(QStringLiteral("emptyListHint"));
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    view.viewport()->installEventFilter(this);
    if (QAbstractItemModel* model = view.model()) {
        connect(model, &QAbstractItemModel::rowsInserted, this, &EmptyListHint::follow);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &EmptyListHint::follow);
        connect(model, &QAbstractItemModel::modelReset, this, &EmptyListHint::follow);
        connect(model, &QAbstractItemModel::layoutChanged, this, &EmptyListHint::follow);
    }
    follow();
}

bool EmptyListHint::eventFilter(QObject* watched, QEvent* event)
{
    // The viewport is this hint's parent; asking the list for it could reach a list already
    // half destroyed, whose viewport still passes its last events through here.
    if (event->type() == QEvent::Resize && watched == parentWidget())
        follow();
    return QLabel::eventFilter(watched, event);
}

// Grey text on the list's own ground. Drawn here rather than coloured by a style sheet, which
// costs each hint at its polish and its size hints; a palette would not do either, since a list's
// style sheet (a quadrant's colour) resets the palettes of what it holds.
void EmptyListHint::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QPalette grey = palette();
    grey.setColor(QPalette::WindowText, QColor(0x6b, 0x6b, 0x6b));
    style()->drawItemText(&painter, contentsRect(), int(QStyle::visualAlignment(layoutDirection(), alignment())) | Qt::TextWordWrap,
                          grey, isEnabled(), text(), QPalette::WindowText);
}

// Centred across the list, a little above the middle, with a margin on each side; placed only
// while shown, as a list with rows has no use for the measure of the text.
void EmptyListHint::follow()
{
    const QAbstractItemModel* model = m_view.model();
    const bool empty = !model || model->rowCount() == 0;
    setVisible(empty);
    if (!empty)
        return;
    const QRect area = m_view.viewport()->rect().adjusted(16, 0, -16, 0);
    const int height = std::min(heightForWidth(std::max(area.width(), 1)), area.height());
    setGeometry(area.left(), std::max(0, area.height() / 3 - height / 2), std::max(area.width(), 1), std::max(height, 0));
}
