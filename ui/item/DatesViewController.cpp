/*
 * Edits the dates, all-day state and repeat frequency of the selected items. Signals of
 * m_selection run refresh() for the check boxes and the combo box, while a DatePickerBinding for
 * each date field shows and writes that field's date. Clicks run handlers that change the items
 * and may open a popover. Two popovers, made on first use, serve all the popover buttons, and
 * m_popoverBinding ties a popover's picker to one date key at a time. setRepresentedObject()
 * supplies the items or, given null, hides the controls.
 */
#include "ui/item/DatesViewController.h"

#include "model/TODOItem.h"
#include "model/Utils.h"
#include "platform/Clock.h"
#include "platform/widgets/ArrayController.h"
#include "platform/widgets/Popover.h"
#include "ui/item/CalendarDatePicker.h"
#include "ui/item/DateAndTimeViewController.h"
#include "ui/item/DatePickerBinding.h"
#include "ui/item/DatePickerWithPopup.h"
#include "ui/item/DateViewController.h"
#include "ui/item/SelectionBinding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr qint64 kHour = 3600;
constexpr qint64 kDay = 86400;
// In seconds, as addSecs() takes them. It counts 365 days, so across a 29 February it lands a
// calendar day early: 1 March 2023 leads to 29 February 2024.
constexpr qint64 kYear = 365 * kDay;
// Written to the items as a frequency and compared with the combo box's text, so it is a data
// value and not a label to translate.
const QString kNever = QStringLiteral("Never");

template <class Picker = QDateTimeEdit>
Picker* makeDatePicker(const QString& name, const QString& accessibleName, QWidget* parent)
{
    auto* picker = new Picker(parent);
    picker->setObjectName(name);
    picker->setAccessibleName(accessibleName);
    picker->setTimeSpec(Qt::LocalTime);
    return picker;
}

QToolButton* makePopoverButton(const QString& name, const QString& accessibleName, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAccessibleName(accessibleName);
    button->setText(QStringLiteral("\u25B8"));
    // A QToolButton takes focus only by Tab unless told otherwise; this adds focus by click.
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

} // namespace

DatesViewController::DatesViewController(const Clock& clock, QWidget* parent) : QWidget(parent), m_clock(clock)
{
    setObjectName(QStringLiteral("datesEditor"));
    setAccessibleName(tr("Dates"));
    // Has to exist before buildView(), whose bindings connect to it and read it at once.
    m_selection = new SelectionBinding(this);
    buildView();
    // Connected after buildView(), because refresh() uses the widgets made there.
    connect(m_selection, &SelectionBinding::selectionChanged, this, &DatesViewController::refresh);
    connect(m_selection, &SelectionBinding::selectedItemsChanged, this, &DatesViewController::refresh);
    refresh();
}

void DatesViewController::buildView()
{
    m_datesContainerView = new QWidget(this);
    m_datesContainerView->setObjectName(QStringLiteral("datesContainer"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_datesContainerView);
    auto* grid = new QGridLayout(m_datesContainerView);

    m_datesCheckBox = new QCheckBox(tr("Dates"), m_datesContainerView);
    m_datesCheckBox->setObjectName(QStringLiteral("datesCheckBox"));
    grid->addWidget(m_datesCheckBox, 0, 0, 1, 3);

    auto* dueLabel = new QLabel(tr("Due"), m_datesContainerView);
    // The dates with a time open their date-and-time picker beside them as soon as they get the focus.
    m_dueDateDatePicker =
        makeDatePicker<DatePickerWithPopup>(QStringLiteral("dueDatePicker"), tr("Due date"), m_datesContainerView);
    dueLabel->setBuddy(m_dueDateDatePicker);
    m_DOWDueDate = makePopoverButton(QStringLiteral("dueDatePopoverButton"), tr("Choose due date"), m_datesContainerView);
    grid->addWidget(dueLabel, 1, 0);
    grid->addWidget(m_dueDateDatePicker, 1, 1);
    grid->addWidget(m_DOWDueDate, 1, 2);

    m_hasStartDateCheckBox = new QCheckBox(tr("Start"), m_datesContainerView);
    m_hasStartDateCheckBox->setObjectName(QStringLiteral("hasStartDateCheckBox"));
    m_startDateDatePicker =
        makeDatePicker<DatePickerWithPopup>(QStringLiteral("startDatePicker"), tr("Start date"), m_datesContainerView);
    m_DOWStartDate =
        makePopoverButton(QStringLiteral("startDatePopoverButton"), tr("Choose start date"), m_datesContainerView);
    grid->addWidget(m_hasStartDateCheckBox, 2, 0);
    grid->addWidget(m_startDateDatePicker, 2, 1);
    grid->addWidget(m_DOWStartDate, 2, 2);

    m_allDayCheckBox = new QCheckBox(tr("All day"), m_datesContainerView);
    m_allDayCheckBox->setObjectName(QStringLiteral("allDayCheckBox"));
    grid->addWidget(m_allDayCheckBox, 3, 1, 1, 2);

    m_repeatLabel = new QLabel(tr("Repeat"), m_datesContainerView);
    m_frequencyComboBox = new QComboBox(m_datesContainerView);
    m_frequencyComboBox->setObjectName(QStringLiteral("frequencyComboBox"));
    m_frequencyComboBox->setAccessibleName(tr("Repeat"));
    m_frequencyComboBox->addItems(TODOItem::frequencies());
    m_repeatLabel->setBuddy(m_frequencyComboBox);
    grid->addWidget(m_repeatLabel, 4, 0);
    grid->addWidget(m_frequencyComboBox, 4, 1, 1, 2);

    m_untilDatesContainerView = new QWidget(m_datesContainerView);
    m_untilDatesContainerView->setObjectName(QStringLiteral("untilContainer"));
    auto* untilRow = new QHBoxLayout(m_untilDatesContainerView);
    untilRow->setContentsMargins(0, 0, 0, 0);
    m_untilButton = new QCheckBox(tr("Until"), m_untilDatesContainerView);
    m_untilButton->setObjectName(QStringLiteral("untilCheckBox"));
    m_untilDateDatePicker = makeDatePicker(QStringLiteral("untilDatePicker"), tr("Until date"), m_untilDatesContainerView);
    auto* untilPopoverButton =
        makePopoverButton(QStringLiteral("untilDatePopoverButton"), tr("Choose until date"), m_untilDatesContainerView);
    untilRow->addWidget(m_untilButton);
    untilRow->addWidget(m_untilDateDatePicker, 1);
    untilRow->addWidget(untilPopoverButton);
    grid->addWidget(m_untilDatesContainerView, 5, 0, 1, 3);

    m_completedOnLabel = new QLabel(tr("Completed on"), m_datesContainerView);
    m_completedDateDatePicker =
        makeDatePicker(QStringLiteral("completedDatePicker"), tr("Completion date"), m_datesContainerView);
    // Set once here, since showDatesWithTime() does not touch this field: a completion date is
    // shown without its time whatever the all-day state.
    m_completedDateDatePicker->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    m_completedOnLabel->setBuddy(m_completedDateDatePicker);
    auto* completionPopoverButton = makePopoverButton(QStringLiteral("completionDatePopoverButton"),
                                                      tr("Choose completion date"), m_datesContainerView);
    grid->addWidget(m_completedOnLabel, 6, 0);
    grid->addWidget(m_completedDateDatePicker, 6, 1);
    grid->addWidget(completionPopoverButton, 6, 2);

    // The placeholders are the suggestions at the moment the editor is made.
    new DatePickerBinding(m_startDateDatePicker, m_selection, QStringLiteral("startDate"), suggestedStartDate(), this);
    // The binding belongs to this view and stays for its whole life. Its placeholder is only
    // displayed; an item gets a date when the field changes or a handler sets one.
    new DatePickerBinding(m_dueDateDatePicker, m_selection, QStringLiteral("dueDate"), suggestedDueDate(), this);
    new DatePickerBinding(m_untilDateDatePicker, m_selection, QStringLiteral("untilDate"), suggestedUntilDate(), this);
    new DatePickerBinding(m_completedDateDatePicker, m_selection, QStringLiteral("completionDate"),
                          m_clock.now().toLocalTime(), this);

    // The handlers hang on clicked, and the combo box's on activated, which only the user's
    // actions emit. refresh() can therefore call setChecked() and setCurrentIndex() without
    // writing anything back to the items.
    connect(m_datesCheckBox, &QCheckBox::clicked, this, &DatesViewController::datesCheckBoxWasClicked);
    connect(m_hasStartDateCheckBox, &QCheckBox::clicked, this, &DatesViewController::hasStartDateCheckBoxWasClicked);
    connect(m_allDayCheckBox, &QCheckBox::clicked, this, [this](bool checked) {
        // The flag goes to the items first; the handler then fits their dates to the state of the
        // check box.
        m_selection->setValue(QStringLiteral("allDay"), checked);
        allDayCheckBoxWasClicked();
    });
    connect(m_untilButton, &QCheckBox::clicked, this, &DatesViewController::untilDateCheckBoxWasClicked);
    connect(m_frequencyComboBox, &QComboBox::activated, this, [this] {
        // The handler only deals with the until dates, so the frequency itself has to be written
        // here.
        m_selection->setValue(QStringLiteral("frequency"), m_frequencyComboBox->currentText());
        frequencyComboBoxWasChanged();
    });
    connect(m_DOWDueDate, &QToolButton::clicked, this, [this] { showDueDatePopover(m_DOWDueDate); });
    connect(m_DOWStartDate, &QToolButton::clicked, this, [this] { showStartDatePopover(m_DOWStartDate); });
    connect(untilPopoverButton, &QToolButton::clicked, this,
            [this, untilPopoverButton] { showUntilDatePopover(untilPopoverButton); });
    connect(completionPopoverButton, &QToolButton::clicked, this,
            [this, completionPopoverButton] { showCompletionDatePopover(completionPopoverButton); });
}

void DatesViewController::setRepresentedObject(ArrayController* controller)
{
    m_selection->setController(controller);
    if (!controller) {
        close();
        return;
    }
    m_datesContainerView->show();
    TODOItem* first = getItem();
    // The first item alone decides the format of the fields. With no item, or one that is not
    // all-day, times are shown.
    showDatesWithTime(!(first && first->allDay()));
}

TODOItem* DatesViewController::getItem() const
{
    return m_selection->item();
}

void DatesViewController::close()
{
    // Hides only the inner container, which setRepresentedObject() shows again when it gets a
    // controller.
    m_datesContainerView->hide();
}

// ---- What the controls show ----

void DatesViewController::refresh()
{
    TODOItem* first = getItem();
    // True only when the selected items share one valid date, so items with different start dates
    // leave the Start box unchecked.
    const auto isSet = [this](const QString& key) {
        const std::optional<QVariant> shared = m_selection->commonValue(key);
        return shared && shared->isValid() && shared->toDateTime().isValid();
    };
    // This box follows the first item, not the shared value. Two items due on different days still
    // check it when the first has a due date, while the due field shows its placeholder.
    m_datesCheckBox->setChecked(first && first->dueDate().isValid());
    m_hasStartDateCheckBox->setChecked(isSet(QStringLiteral("startDate")));
    m_untilButton->setChecked(isSet(QStringLiteral("untilDate")));
    const std::optional<QVariant> allDay = m_selection->commonValue(QStringLiteral("allDay"));
    m_allDayCheckBox->setChecked(allDay && allDay->toBool());
    const std::optional<QVariant> frequency = m_selection->commonValue(QStringLiteral("frequency"));
    // A mixed selection and an empty frequency both show as kNever.
    const QString shown = frequency && !frequency->toString().isEmpty() ? frequency->toString() : kNever;
    const int index = m_frequencyComboBox->findText(shown);
    // A frequency missing from the list falls back to the first entry instead of leaving the combo
    // box blank.
    m_frequencyComboBox->setCurrentIndex(index >= 0 ? index : 0);
    m_untilDateDatePicker->setVisible(m_untilButton->isChecked());
    // Comes after the Dates box is set, because it reads the state of that box.
    enableDatePickers();
}

void DatesViewController::enableDatePickers()
{
    const bool on = m_datesCheckBox->isChecked();
    m_startDateDatePicker->setEnabled(on);
    m_dueDateDatePicker->setEnabled(on);
    m_allDayCheckBox->setEnabled(on);
}

void DatesViewController::showDatesWithTime(bool withTime)
{
    const QLocale locale;
    const QString format = withTime ? locale.dateTimeFormat(QLocale::ShortFormat) : locale.dateFormat(QLocale::ShortFormat);
    for (QDateTimeEdit* picker :
         std::initializer_list<QDateTimeEdit*>{m_dueDateDatePicker, m_startDateDatePicker, m_untilDateDatePicker})
        picker->setDisplayFormat(format);
}

// ---- Suggestions ----

QDateTime DatesViewController::convertDate(const QDateTime& date, int hour)
{
    return Utils::convertDate(date, hour);
}

// Starts an hour ahead and moves a result already past on by a day. Taking convertDate() to give
// the hour on the date's own day: at 10:00 the result is 17:00 today; at 18:30 today's 17:00 is
// past, so it becomes 17:00 tomorrow; at 23:30 the extra hour already reaches tomorrow and no day
// is added.
QDateTime DatesViewController::suggestedDueDate() const
{
    const QDateTime now = m_clock.now();
    const QDateTime due = convertDate(now.addSecs(kHour), 17);
    return due < now ? due.addSecs(kDay) : due;
}

QDateTime DatesViewController::suggestedStartDate() const
{
    TODOItem* first = getItem();
    // A known due date takes precedence: due at 17:00 suggests a start at 16:00, and due at 00:30
    // suggests 23:30 the day before. The clock is used only when the first item has no due date.
    if (first && first->dueDate().isValid())
        return first->dueDate().addSecs(-kHour);
    const QDateTime now = m_clock.now();
    const QDateTime start = convertDate(now.addSecs(kHour), 16);
    return start < now ? start.addSecs(kDay) : start;
}

QDateTime DatesViewController::suggestedUntilDate() const
{
    // Needs no check against the present, unlike the other suggestions, because it starts a year
    // ahead.
    return convertDate(m_clock.now().addSecs(kYear), 17);
}

// ---- Operations ----

void DatesViewController::configureDatesWithState(bool state)
{
    // setChecked() does not emit clicked, so this does not run datesCheckBoxWasClicked() again.
    m_datesCheckBox->setChecked(state);
    // Worked out once before the loop, so every selected item gets the same due date.
    const QDateTime due = suggestedDueDate();
    for (TODOItem* item : m_selection->selectedItems()) {
        if (state) {
            item->setDueDate(due);
            item->setAllDay(false);
        } else {
            item->setStartDate(QDateTime());
            item->setDueDate(QDateTime());
            // Without dates the all-day state is unset, which is distinct from the false given to
            // items with a due date.
            item->setAllDay(std::nullopt);
        }
        // Done in both directions: switching dates on or off starts again without a repeat or an
        // end to it.
        item->setFrequency(kNever);
        item->setUntilDate(QDateTime());
    }
    m_hasStartDateCheckBox->setChecked(false);
    // Cleared before the call below, which reads this box. Items with a due date are then fitted
    // to a timed date, and the fields return to the format with times.
    m_allDayCheckBox->setChecked(false);
    allDayCheckBoxWasClicked();
    enableDatePickers();
}

void DatesViewController::datesCheckBoxWasClicked()
{
    configureDatesWithState(m_datesCheckBox->isChecked());
    // Opened last, because the popover's picker reads the items' due date as it opens, and the All
    // day box, unchecked by now, decides which popover is used.
    showDueDatePopover(m_DOWDueDate);
}

void DatesViewController::hasStartDateCheckBoxWasClicked()
{
    const bool on = m_hasStartDateCheckBox->isChecked();
    // One start for the whole selection: it comes from the first item's due date even when the
    // others are due on different days. An invalid QDateTime clears the start.
    const QDateTime start = on ? suggestedStartDate() : QDateTime();
    for (TODOItem* item : m_selection->selectedItems())
        item->setStartDate(start);
    if (on)
        showStartDatePopover(m_DOWStartDate);
}

void DatesViewController::allDayCheckBoxWasClicked()
{
    const bool allDay = m_allDayCheckBox->isChecked();
    // The due date first: moving it may move the start date, which is then fitted in turn.
    for (TODOItem* item : m_selection->selectedItems()) {
        // Items without a date are not given one. Leaving all-day passes hour 17 for the due date
        // and 16 for the start, the same hours the suggestions use, so the start hour stays below
        // the due hour.
        if (item->dueDate().isValid())
            item->setDueDate(allDay ? Utils::stripTimeOfDay(item->dueDate()) : Utils::addHour(17, item->dueDate()));
        if (item->startDate().isValid())
            item->setStartDate(allDay ? Utils::stripTimeOfDay(item->startDate()) : Utils::addHour(16, item->startDate()));
    }
    showDatesWithTime(!allDay);
}

void DatesViewController::untilDateCheckBoxWasClicked()
{
    const bool on = m_untilButton->isChecked();
    // The field is shown or hidden here directly, so it follows the click without waiting for a
    // refresh().
    m_untilDateDatePicker->setVisible(on);
    if (TODOItem* first = getItem())
        first->setUntilDate(on ? suggestedUntilDate() : QDateTime());
}

void DatesViewController::frequencyComboBoxWasChanged()
{
    // Changing from one repeat to another keeps the until dates. Only kNever clears them, as there
    // is no longer a repeat for them to end.
    if (m_frequencyComboBox->currentText() != kNever)
        return;
    for (TODOItem* item : m_selection->selectedItems())
        item->setUntilDate(QDateTime());
}

// ---- Date popovers ----

Popover* DatesViewController::getDateAndTimePopover()
{
    // The popover and its content are made together and then reused. showDatePopover() relies on
    // this: a popover from here means m_dateAndTimeViewController is set.
    if (!m_dateAndTimePopover) {
        m_dateAndTimePopover = new Popover(this);
        m_dateAndTimePopover->setObjectName(QStringLiteral("dateAndTimePopover"));
        m_dateAndTimeViewController = new DateAndTimeViewController;
        m_dateAndTimePopover->setContentWidget(m_dateAndTimeViewController);
    }
    return m_dateAndTimePopover;
}

Popover* DatesViewController::getDateNoTimePopover()
{
    // Made on first use in the same way, together with the m_dateViewController that
    // showDatePopover() reads for it.
    if (!m_datePopover) {
        m_datePopover = new Popover(this);
        m_datePopover->setObjectName(QStringLiteral("datePopover"));
        m_dateViewController = new DateViewController;
        m_datePopover->setContentWidget(m_dateViewController);
    }
    return m_datePopover;
}

Popover* DatesViewController::getDatePopover()
{
    // Only start and due dates go through this choice; until and completion dates ask for the
    // popover without times directly.
    return m_allDayCheckBox->isChecked() ? getDateNoTimePopover() : getDateAndTimePopover();
}

void DatesViewController::showStartDatePopover(QWidget* anchor)
{
    showDatePopover(getDatePopover(), anchor, QStringLiteral("startDate"));
}

void DatesViewController::showDueDatePopover(QWidget* anchor)
{
    showDatePopover(getDatePopover(), anchor, QStringLiteral("dueDate"));
}

void DatesViewController::showCompletionDatePopover(QWidget* anchor)
{
    showDatePopover(getDateNoTimePopover(), anchor, QStringLiteral("completionDate"));
}

void DatesViewController::showUntilDatePopover(QWidget* anchor)
{
    // The picker without times still keeps the time of day: for an until date at 17:00, picking
    // another day writes that day at 17:00.
    showDatePopover(getDateNoTimePopover(), anchor, QStringLiteral("untilDate"));
}

// Takes only a popover from the two getters above, since the picker is found by comparing with
// m_datePopover.
void DatesViewController::showDatePopover(Popover* popover, QWidget* anchor, const QString& keyPath)
{
    // A popover that is already open stays tied to the date it was opened for, even if another
    // button asks for it.
    if (popover->isShown())
        return;
    CalendarDatePicker* picker = popover == m_datePopover ? m_dateViewController->datePicker()
                                                          : m_dateAndTimeViewController->datePicker();
    // The picker is shared between dates, so the old binding has to go first. If it stayed, a day
    // picked for the start date would also be written to the due date the popover served before.
    delete m_popoverBinding;
    // The binding fills the picker as it is made, so the right date is there before the popover
    // appears. Items without a shared date show the current time, which is not written unless the
    // user picks something.
    m_popoverBinding = new DatePickerBinding(picker, m_selection, keyPath, m_clock.now().toLocalTime(), this);
    popover->showRelativeTo(anchor->rect(), anchor, Qt::RightEdge);
}
