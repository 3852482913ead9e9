#include "ui/main/PanelSegmentedControl.h"

#include "collaboration/CapManager.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>

namespace {

constexpr int kInboxSegment = 0;
constexpr int kTeamSegment = 2;

// A segment whose badge and title sit side by side in its middle, a space apart. A plain tool button
// puts its image against its left edge, its title straight after it and the padding of its title
// after both, which pressed the count onto the frame and the title.
class Segment : public QToolButton
{
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (icon().isNull()) {
            QToolButton::paintEvent(event);
            return;
        }
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        const QPixmap badge = option.icon.pixmap(option.iconSize);
        option.icon = QIcon();
        option.text.clear();
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
        const QSize badgeSize = badge.deviceIndependentSize().toSize();
        const int gap = fontMetrics().horizontalAdvance(QLatin1Char(' '));
        const int titleWidth = fontMetrics().horizontalAdvance(text());
        const int left = (width() - (badgeSize.width() + gap + titleWidth)) / 2;
        painter.drawItemPixmap(QRect(left, 0, badgeSize.width(), height()), Qt::AlignCenter, badge);
        painter.drawItemText(QRect(left + badgeSize.width() + gap, 0, titleWidth, height()),
                             Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(), text(), QPalette::ButtonText);
    }
};

} // namespace

PanelSegmentedControl::PanelSegmentedControl(const QStringList& segmentTitles, const CapManager& capabilities,
                                             QWidget* parent)
    : QWidget(parent), m_capabilities(capabilities)
{
    setObjectName(QStringLiteral("panelSegmentedControl"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const QString& title : segmentTitles) {
        auto* segment = new Segment(this);
        segment->setObjectName(QStringLiteral("panelSegment%1").arg(m_segments.size()));
        segment->setText(title);
        segment->setAccessibleName(title);
        segment->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        layout->addWidget(segment);
        m_segments.append(segment);
    }
    // Invitations counted while collaboration was off show once it comes, and go with it.
    m_capabilities.whenCollaborationChanges(this, [this] { showTeamBadge(); });
}

void PanelSegmentedControl::setInboxCount(qint64 count)
{
    if (count == m_inboxCount)
        return;
    m_inboxCount = count;
    showBadge(kInboxSegment, count, true);
}

void PanelSegmentedControl::setTeamCount(qint64 count)
{
    if (count == m_teamCount)
        return;
    m_teamCount = count;
    showTeamBadge();
}

void PanelSegmentedControl::showTeamBadge()
{
    showBadge(kTeamSegment, m_teamCount, m_capabilities.hasCapability(CapManager::kCollaborationCap));
}

void PanelSegmentedControl::showBadge(int segmentIndex, qint64 count, bool shown)
{
    QToolButton* button = segment(segmentIndex);
    if (!button)
        return;
    if (!shown || count < 1) {
        button->setIcon(QIcon());
        button->setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    const QImage badge = imageForCount(count);
    button->setIconSize(badge.size());
    button->setIcon(QIcon(QPixmap::fromImage(badge)));
    // The badge is drawn over the segment's margins, which keeps the segment as high as the others.
    button->setMaximumHeight(badge.height());
}

int PanelSegmentedControl::frameHeight() const
{
    // The height of the control's own frame would follow its badges: a badge as high as its
    // segment makes the segment higher, so each new count would draw a taller badge. The segment
    // between the two badges never carries one.
    const QToolButton* plain = m_segments.value(1);
    return plain ? plain->sizeHint().height() : height();
}

QImage PanelSegmentedControl::imageForCount(qint64 count) const
{
    const QString text = QString::number(count);
    const int height = frameHeight();
    int width = height;
    if (text.size() == 1)
        width -= 10;
    else if (text.size() >= 3)
        width += 10;
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QFont font(QStringLiteral("Helvetica"));
    // In the units of the image, as its width is: 14 points of a desktop that draws a point as one
    // pixel. A point size drew three digits wider than their image at the usual 96 dots an inch.
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(Qt::red);
    painter.drawText(QRect(0, -1, width, height), Qt::AlignCenter, text);
    return image;
}
