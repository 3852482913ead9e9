#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QWidget>

class ArrayController;
class CircleButton;
class Clock;
class DatesViewController;
class EffortViewController;
class Popover;
class ProgressViewController;
class QStackedWidget;
class QXRestManager;
class RemindersViewController;
class SelectionBinding;
class ProgressCircleLineButton;
class TODOItem;

// The row of the item panel's four round summary buttons (completion, effort, dates, reminder) and
// the one popover they share, which shows the matching editor. While that popover is open the
// selected items are in the editing hold; when it closes they are marked edited where needed.
class ItemAttributeButtons : public QWidget
{
    Q_OBJECT
public:
    static const QString kPopoverComponent; // "buttonsWithPopoverItemViewController"

    // What a summary button shows.
    struct Look
    {
        QString title;
        QColor titleColor;
        QColor tintColor;
        bool extraInfo = false;
        double progress = 0; // the ring, 0 to 1
    };

    ItemAttributeButtons(QXRestManager& rest, const Clock& clock, QWidget* parent = nullptr);

    // Hands the controller to the four editors as well.
    void setRepresentedObject(ArrayController* controller);

    // The panel's short effort texts for the levels 0 to 9 ("1~2h" and "2+m", unlike the editor's).
    static const QStringList& effortTexts();
    static Look progressLook(const QList<TODOItem*>& selected);
    static Look effortLook(const QList<TODOItem*>& selected);
    static Look datesLook(const QList<TODOItem*>& selected, const TODOItem* shown, const QDateTime& now);
    static Look reminderLook(const TODOItem* shown, const QDateTime& now);

    void redrawProgressButton();
    void redrawEffortButton();
    void redrawDatesButton();
    void redrawReminderButton();

    // Open the editors in the shared popover.
    void progress();
    void effort();
    void dates();
    void reminders();
    void dismissItemPopover();

    ProgressCircleLineButton* progressButton() const { return m_progressButton; }
    ProgressCircleLineButton* effortButton() const { return m_effortButton; }
    CircleButton* datesButton() const { return m_datesButton; }
    CircleButton* remindersButton() const { return m_remindersButton; }
    Popover* buttonsPopover() const { return m_buttonsPopover; }
    ProgressViewController* progressViewController() const { return m_progressViewController; }
    EffortViewController* effortViewController() const { return m_effortViewController; }
    DatesViewController* datesViewController() const { return m_datesViewController; }
    RemindersViewController* remindersViewController() const { return m_remindersViewController; }

private:
    void selectionChanged();
    void redrawAll();
    void show(QWidget* editor, CircleButton* button, const QString& event);
    void popoverDidShow();
    void popoverDidClose();

    QXRestManager& m_rest;
    const Clock& m_clock;
    SelectionBinding* m_selection = nullptr;
    ProgressCircleLineButton* m_progressButton = nullptr;
    ProgressCircleLineButton* m_effortButton = nullptr;
    CircleButton* m_datesButton = nullptr;
    CircleButton* m_remindersButton = nullptr;
    Popover* m_buttonsPopover = nullptr;
    QStackedWidget* m_editors = nullptr;
    ProgressViewController* m_progressViewController = nullptr;
    EffortViewController* m_effortViewController = nullptr;
    DatesViewController* m_datesViewController = nullptr;
    RemindersViewController* m_remindersViewController = nullptr;
};
