#pragma once

#include <QWidget>

#include <functional>

class ArrayController;
class PopoverSlider;
class QLabel;
class SelectionBinding;
class TODOItem;

// The completion popover: one slider in steps of 5 percent over the selected items. It shows the
// selection's percentage while the slider moves and applies it to every selected item only when
// the user lets go of the slider, through the window's completion command (which completes the
// item at 100) as one undo step, then asks the panel to close the popover.
class ProgressViewController : public QWidget
{
    Q_OBJECT
public:
    // Completes or reopens one item with a percentage: the main window's command.
    using CompletionCommand = std::function<void(TODOItem* item, int percentage)>;

    explicit ProgressViewController(QWidget* parent = nullptr);

    void setRepresentedObject(ArrayController* controller);
    // Nothing is completed or reopened until one is given.
    void setCompletionCommand(CompletionCommand command) { m_completion = std::move(command); }

    double progress() const { return m_progress; }
    void setProgress(double progress);
    PopoverSlider* slider() const { return m_slider; }
    QLabel* textField() const { return m_textField; }

public Q_SLOTS:
    void markAsCompleted();

Q_SIGNALS:
    // The value was applied: the popover that shows this editor closes.
    void dismissItemPopover();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void reload();
    void showSlider(int position);
    void apply(int percentage);

    SelectionBinding* m_selection = nullptr;
    CompletionCommand m_completion;
    double m_progress = 0;
    PopoverSlider* m_slider = nullptr;
    QLabel* m_textField = nullptr;
};
