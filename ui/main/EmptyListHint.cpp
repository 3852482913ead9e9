#include "ui/main/EmptyListHint.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QEvent>

#include <algorithm>

EmptyListHint::EmptyListHint(QAbstractItemView& view, const QString& text)
    : QLabel(text, view.viewport()), m_view(view)
{
    setObjectName(QStringLiteral("emptyListHint"));
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setStyleSheet(QStringLiteral("QLabel { color: #6b6b6b; background: transparent; }"));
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
    if (watched == m_view.viewport() && event->type() == QEvent::Resize)
        follow();
    return QLabel::eventFilter(watched, event);
}

// Centred across the list, a little above the middle, with a margin on each side.
void EmptyListHint::follow()
{
    const QAbstractItemModel* model = m_view.model();
    setVisible(!model || model->rowCount() == 0);
    const QRect area = m_view.viewport()->rect().adjusted(16, 0, -16, 0);
    const int height = std::min(heightForWidth(std::max(area.width(), 1)), area.height());
    setGeometry(area.left(), std::max(0, area.height() / 3 - height / 2), std::max(area.width(), 1), std::max(height, 0));
}
