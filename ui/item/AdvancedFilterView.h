#pragma once

#include <QWidget>

class DateRangeSliderView;
class QCheckBox;
class QComboBox;
class QListView;
class QPushButton;
class TimeFilterRange;

// The filter popover's controls: the premade filters, the status and followed filters, the time
// range (a preset menu and the date-range slider) and the date it applies to, the tags with their rule, and the owner, creator and completer
// with their "anybody but" switches. It only lays them out; its controller fills and follows them.
// Keys typed while the popover itself has the focus (not one of its controls) go to `typingTarget`,
// the search field the popover hangs under, so typing goes on while the popover is open.
class AdvancedFilterView : public QWidget
{
    Q_OBJECT
public:
    // The time range is the filter's; the popover's slider shows and moves it.
    explicit AdvancedFilterView(TimeFilterRange& timeRange, QWidget* parent = nullptr);

    void setTypingTarget(QWidget* target) { m_typingTarget = target; }

    QComboBox* premadeFilter() const { return m_premadeFilter; }
    QComboBox* itemState() const { return m_itemState; }
    QComboBox* followedItems() const { return m_followedItems; }
    QComboBox* timeMode() const { return m_timeMode; }
    QComboBox* timeRange() const { return m_timeRange; }
    DateRangeSliderView* dateRangeSlider() const { return m_dateRangeSlider; }
    QListView* tags() const { return m_tags; }
    QComboBox* tagRule() const { return m_tagRule; }
    QPushButton* clearTags() const { return m_clearTags; }
    QComboBox* owner() const { return m_owner; }
    QCheckBox* notOwner() const { return m_notOwner; }
    QComboBox* creator() const { return m_creator; }
    QCheckBox* notCreator() const { return m_notCreator; }
    QComboBox* completer() const { return m_completer; }
    QCheckBox* notCompleter() const { return m_notCompleter; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* m_typingTarget = nullptr;
    QComboBox* m_premadeFilter;
    QComboBox* m_itemState;
    QComboBox* m_followedItems;
    QComboBox* m_timeMode;
    QComboBox* m_timeRange;
    DateRangeSliderView* m_dateRangeSlider;
    QListView* m_tags;
    QComboBox* m_tagRule;
    QPushButton* m_clearTags;
    QComboBox* m_owner;
    QCheckBox* m_notOwner;
    QComboBox* m_creator;
    QCheckBox* m_notCreator;
    QComboBox* m_completer;
    QCheckBox* m_notCompleter;
};
