#pragma once

#include <QImage>
#include <QList>
#include <QStringList>
#include <QWidget>

class CapManager;
class QToolButton;

// The window's row of panel buttons (segments), with red count badges: the inbox count on
// segment 0 and the team count on segment 2, the latter only while collaboration is available
// (it comes and goes with collaboration).
class PanelSegmentedControl : public QWidget
{
    Q_OBJECT
public:
    PanelSegmentedControl(const QStringList& segmentTitles, const CapManager& capabilities, QWidget* parent = nullptr);

    QToolButton* segment(int index) const { return m_segments.value(index); }
    void setInboxCount(qint64 count);
    void setTeamCount(qint64 count);
    // The badge of a count: as high as the control, as wide as that height less 10 points for one
    // digit and more 10 points for three or more characters.
    QImage imageForCount(qint64 count) const;

private:
    void showBadge(int segmentIndex, qint64 count, bool shown);
    void showTeamBadge();
    // The control's height: that of a segment without a badge.
    int frameHeight() const;

    const CapManager& m_capabilities;
    QList<QToolButton*> m_segments;
    qint64 m_inboxCount = 0;
    qint64 m_teamCount = 0;
};
