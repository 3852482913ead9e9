#pragma once

#include <QStringList>
#include <QWidget>

class ArrayController;
class PopoverSlider;
class QLabel;
class SelectionBinding;

// The effort popover: one slider over the ten effort levels with their wording. It shows the
// selection's level while the slider moves and writes it into every selected item only when the
// user lets go of the slider, then asks the panel to close the popover.
class EffortViewController : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString effortString READ effortString NOTIFY effortStringsChanged)
    Q_PROPERTY(QString contractionEffortString READ contractionEffortString NOTIFY effortStringsChanged)
public:
    static constexpr int kLevels = 10;

    explicit EffortViewController(QWidget* parent = nullptr);

    void setRepresentedObject(ArrayController* controller);

    // The long and the short texts of the levels 0 to 9.
    static const QStringList& efforts();
    static const QStringList& contractionEfforts();

    int effort() const { return m_effort; }
    // A value equal to the current one, or outside 0-9, is ignored.
    void setEffort(int effort);
    QString effortString() const { return m_effortString; }
    QString contractionEffortString() const { return m_contractionEffortString; }
    PopoverSlider* slider() const { return m_slider; }
    QLabel* textField() const { return m_textField; }

Q_SIGNALS:
    void dismissItemPopover();
    void effortStringsChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void reload();

    SelectionBinding* m_selection = nullptr;
    int m_effort = 0;
    QString m_effortString;
    QString m_contractionEffortString;
    PopoverSlider* m_slider = nullptr;
    QLabel* m_textField = nullptr;
};
