// The filter's controls: the popover and its pop-ups, the window's pop-up buttons, the quick
// menus and the search field.
#include "ui/item/AdvancedFilterViewController.h"

#include "platform/Analytics.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/ArrayTableModel.h"
#include "platform/widgets/Popover.h"
#include "ui/item/AdvancedFilterView.h"
#include "ui/item/FilterMenus.h"
#include "ui/item/PopUpDefaultBinding.h"
#include "ui/lists/TimeFilterRange.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>

#include <chrono>

// Ties the filter's widgets to its state: the popover, the pop-up buttons of the window, the quick
// menus and the search field. Choices that are stored go to the user defaults, through a binding
// for a pop-up or directly from a quick menu, and then mark the filter custom; "anybody but"
// switches are kept in members and announced with updateFilters(). The popover is built on first
// demand, so code that must not create it tests m_view or m_popover instead of calling view() or
// popover(). Search edits are counted, and only the newest one of a burst reaches
// updateSearchField().
Q_LOGGING_CATEGORY(lcFilter, "quexel.ui.filter")

namespace {

constexpr auto kSearchPause = std::chrono::milliseconds(200);

// Qt reports the main Return key and the keypad's Enter as two different keys, so both are tested.
bool isLineEnd(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The small font of the quick menus.
QFont smallMenuFont()
{
    QFont font = QApplication::font("QMenu");
    // Two points below the application's menu font, so 13 becomes 11. The floor of 1 keeps the
    // size positive, which setPointSizeF() requires.
    font.setPointSizeF(std::max(1.0, font.pointSizeF() - 2));
    return font;
}

} // namespace

AdvancedFilterView& AdvancedFilterViewController::view()
{
    // m_view is null until makePopover() has run, so this call must come before the dereference.
    makePopover();
    return *m_view;
}

Popover& AdvancedFilterViewController::popover()
{
    makePopover();
    return *m_popover;
}

// Nobody sees the popover before the window is drawn: it is made when first asked for, and its
// controls then show the filter's values.
void AdvancedFilterViewController::makePopover()
{
    // Later calls end here, so the controls are filled and connected a single time.
    if (m_popover)
        return;
    m_popover = std::make_unique<Popover>();
    m_popover->setObjectName(QStringLiteral("filterPopover"));
    m_view = new AdvancedFilterView(*m_timeRange);
    m_popover->setContentWidget(m_view);
    m_view->tags()->setModel(m_tagsModel.get());
    // Must follow setModel(), which gives the table a new selection model of its own. Sharing the
    // model's selection makes a click in the table the same selection that the rest of the filter
    // works with.
    m_view->tags()->setSelectionModel(m_tagsModel->selectionModel());
    // Sends the table's key presses to eventFilter(), where Delete and Backspace act on the
    // selected tags.
    m_view->tags()->installEventFilter(this);
    connect(m_popover.get(), &Popover::closed, this, &AdvancedFilterViewController::popoverClosed);
    connectControls();
    // Needs the entries that connectControls() has just filled in. Setting the index from code
    // does not emit activated(), so showing the present state does not apply the premade filter
    // again. A state without an entry gives -1, which leaves the pop-up without a current entry.
    m_view->premadeFilter()->setCurrentIndex(m_view->premadeFilter()->findData(int(m_premadeFilterState)));
    // People chosen before the popover existed were only stored, because the rebuilds had no
    // pop-up to work on; these calls and showNegations() bring the new controls up to date.
    rebuildPeoplePopUp(m_view->owner(), Person::Owner);
    rebuildPeoplePopUp(m_view->creator(), Person::Creator);
    rebuildPeoplePopUp(m_view->completer(), Person::Completer);
    showNegations();
}

void AdvancedFilterViewController::connectControls()
{
    AdvancedFilterView& view = *m_view;
    // Here as below, a pop-up is filled before it is connected or bound, so its entries are in
    // place by then. The state comes from the entry's data, not from its index.
    FilterMenus::fill(view.premadeFilter(), FilterMenus::premadeFilters());
    connect(view.premadeFilter(), &QComboBox::activated, this,
            [this](int index) { premadeFilterChangedWithState(unsigned(m_view->premadeFilter()->itemData(index).toInt())); });

    // Serves the status, the followed items and the time range, and does not itself call
    // updateFilters(). The time mode, the tag rule and the negation switches use the second
    // callback, which marks first and announces afterwards, so that listeners already find the
    // filter custom.
    const auto markCustom = [this] { enableCustomFilter(); };
    const auto markCustomAndAnnounce = [this] {
        enableCustomFilter();
        updateFilters();
    };
    FilterMenus::fill(view.itemState(), FilterMenus::itemStates());
    // The status is the one value here read by position in the menu, so the order of the entries
    // in FilterMenus::itemStates() gives the stored number its meaning.
    bindPopUp(view.itemState(), kItemFilterState, true, markCustom);
    FilterMenus::fill(view.followedItems(), FilterMenus::followedItems());
    bindPopUp(view.followedItems(), kItemInFilterState, false, markCustom);
    FilterMenus::fill(view.timeRange(), FilterMenus::timeRanges());
    bindPopUp(view.timeRange(), kTimeFilterState, false, markCustom);
    FilterMenus::fill(view.timeMode(), FilterMenus::timeModes());
    bindPopUp(view.timeMode(), kItemTimeFilterMode, false, markCustomAndAnnounce);
    FilterMenus::fill(view.tagRule(), FilterMenus::tagRules());
    bindPopUp(view.tagRule(), kItemTagFilterState, false, markCustomAndAnnounce);

    connect(view.clearTags(), &QPushButton::clicked, this, &AdvancedFilterViewController::resetTags);
    // The pointer to member lets one function serve three flags. clicked() comes from the user's
    // action and not from setChecked(), so showNegations() can set the boxes without marking the
    // filter custom. The flag is written before the announcement, which makes the new value count
    // in the predicate.
    const auto negation = [this, markCustomAndAnnounce](QCheckBox* box, bool AdvancedFilterViewController::*flag) {
        connect(box, &QCheckBox::clicked, this, [this, flag, markCustomAndAnnounce](bool checked) {
            this->*flag = checked;
            markCustomAndAnnounce();
        });
    };
    negation(view.notOwner(), &AdvancedFilterViewController::m_notDelegatedTo);
    negation(view.notCreator(), &AdvancedFilterViewController::m_notCreatedBy);
    negation(view.notCompleter(), &AdvancedFilterViewController::m_notCompletedBy);

    // An entry without a User, such as "Anybody", yields nothing, which the update methods take as
    // no restriction to a person.
    const auto person = [](QComboBox* popUp, int index) {
        const QVariant user = popUp->itemData(index);
        return user.canConvert<User>() ? std::optional<User>(user.value<User>()) : std::nullopt;
    };
    connect(view.owner(), &QComboBox::activated, this,
            [this, person](int index) { updateDelegatedTo(person(m_view->owner(), index)); });
    connect(view.creator(), &QComboBox::activated, this,
            [this, person](int index) { updatedCreatedBy(person(m_view->creator(), index)); });
    connect(view.completer(), &QComboBox::activated, this,
            [this, person](int index) { updatedCompletedBy(person(m_view->completer(), index)); });
}

void AdvancedFilterViewController::bindPopUp(QComboBox* popUp, const QString& key, bool byPosition,
                                             std::function<void()> picked)
{
    // Removes an earlier binding of the same pop-up and key first, so setting a pop-up up twice
    // does not run the callback twice. Done after the creation, the search could find and delete
    // the new binding. No member keeps the binding; unbindPopUp() finds it again by pop-up and
    // key.
    unbindPopUp(popUp, key);
    new PopUpDefaultBinding(popUp, m_defaults, key,
                            byPosition ? PopUpDefaultBinding::Reading::ByPosition : PopUpDefaultBinding::Reading::ByValue,
                            std::move(picked));
}

void AdvancedFilterViewController::unbindPopUp(QComboBox* popUp, const QString& key)
{
    // Only the binding goes; the pop-up keeps its entries. Deleting a null pointer does nothing,
    // so a pair without a binding needs no test.
    if (popUp)
        delete PopUpDefaultBinding::find(popUp, key);
}

// ---- The window's pop-up buttons ----

void AdvancedFilterViewController::setUpSortWithPopUpButton(QComboBox* popUp)
{
    FilterMenus::fill(popUp, FilterMenus::sortModes());
    bindPopUp(popUp, kItemSortingState, false, [this] { enableCustomFilter(); });
}

void AdvancedFilterViewController::unsetSortWithPopUpButton(QComboBox* popUp)
{
    unbindPopUp(popUp, kItemSortingState);
}

void AdvancedFilterViewController::setUpItemFilterWithPopUpButton(QComboBox* popUp)
{
    FilterMenus::fill(popUp, FilterMenus::itemStates());
    // Read by position, like the popover's status pop-up on the same key. The two must agree, or
    // one stored number would mean different entries in them.
    bindPopUp(popUp, kItemFilterState, true, [this] { enableCustomFilter(); });
}

void AdvancedFilterViewController::unsetItemFilterWithPopUpButton(QComboBox* popUp)
{
    unbindPopUp(popUp, kItemFilterState);
}

void AdvancedFilterViewController::setUpTimeFilterWithPopUpButton(QComboBox* popUp)
{
    FilterMenus::fill(popUp, FilterMenus::timeRanges());
    bindPopUp(popUp, kTimeFilterState, false, [this] { enableCustomFilter(); });
}

void AdvancedFilterViewController::unsetTimeFilterWithPopUpButton(QComboBox* popUp)
{
    unbindPopUp(popUp, kTimeFilterState);
}

// ---- Quick menus ----

void AdvancedFilterViewController::popUpQuickMenu(const QList<FilterMenuEntry>& entries, const QString& key,
                                                  QWidget* sender, const std::function<void(int value)>& chosen,
                                                  bool withStarredSwitch)
{
    if (!sender)
        return;
    QMenu* menu = FilterMenus::menu(entries, m_defaults.integerValue(key), sender);
    menu->setObjectName(QStringLiteral("filterQuickMenu"));
    // Each showing builds a new menu from the value stored at that moment, so the old one is
    // deleted on closing instead of piling up under the sender.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Runs before the starred switch is added. Otherwise that switch, which has no data, would
    // also call chosen with 0.
    for (QAction* action : menu->actions())
        connect(action, &QAction::triggered, this, [chosen, value = action->data().toInt()] { chosen(value); });
    if (withStarredSwitch) {
        menu->addSeparator();
        QAction* starred = menu->addAction(QStringLiteral("Starred Items on Top"));
        starred->setCheckable(true);
        starred->setChecked(m_defaults.boolValue(kIsStarredItemsOnTop));
        // Stores the flag without marking the filter custom, unlike a choice of sort mode.
        connect(starred, &QAction::triggered, this, [this](bool checked) { m_defaults.setValue(kIsStarredItemsOnTop, checked); });
    }
    menu->setFont(smallMenuFont());
    // Opens below the sender's lower left corner and returns at once. The choice comes later, when
    // this function has ended, so the connections hold copies of what they need.
    menu->popup(sender->mapToGlobal(QPoint(0, sender->height())));
}

void AdvancedFilterViewController::showAdvancedFilterQuickMenu(QWidget* sender)
{
    // No enableCustomFilter() here: premadeFilterChangedWithState() sets the state itself, and a
    // custom mark would replace the premade filter just chosen.
    popUpQuickMenu(FilterMenus::premadeFilters(), kPremadeFilterState, sender,
                   [this](int state) { premadeFilterChangedWithState(unsigned(state)); }, false);
    Analytics::recordEvent(QStringLiteral("Quick Filter"), {{QStringLiteral("Kind"), QStringLiteral("Premade")}});
}

void AdvancedFilterViewController::showInFilterQuickMenu(QWidget* sender)
{
    popUpQuickMenu(FilterMenus::followedItems(), kItemInFilterState, sender,
                   [this](int value) {
                       // A quick menu has no binding, so storing the value and marking the filter
                       // custom are done by hand.
                       m_defaults.setValue(kItemInFilterState, value);
                       enableCustomFilter();
                   },
                   false);
    Analytics::recordEvent(QStringLiteral("Quick Filter"), {{QStringLiteral("Kind"), QStringLiteral("Followed")}});
}

void AdvancedFilterViewController::showSortQuickMenu(QWidget* sender)
{
    popUpQuickMenu(FilterMenus::sortModes(), kItemSortingState, sender,
                   [this](int mode) {
                       m_defaults.setValue(kItemSortingState, mode);
                       enableCustomFilter();
                   },
                   true);
    Analytics::recordEvent(QStringLiteral("Quick Sort"));
}

// ---- The popover ----

void AdvancedFilterViewController::showIn(QWidget* sender)
{
    if (!sender)
        return;
    // A hidden widget offers no visible place to attach the popover to.
    if (!sender->isVisible()) {
        qCWarning(lcFilter).noquote() << QStringLiteral("Problem showing advanced filter for sender %1").arg(sender->objectName());
        return;
    }
    makePopover();
    // An open popover is left where it is; only the focus step below is repeated.
    if (!m_popover->isShown()) {
        // Tags that came or went since the popover was last open.
        changeTagsByProgram([this] { m_tags.rearrangeObjects(); });
        // Null when the sender is not a line edit, such as a button.
        m_view->setTypingTarget(qobject_cast<QLineEdit*>(sender));
        m_popover->showRelativeTo(sender->rect(), sender, Qt::BottomEdge);
    }
    if (qobject_cast<QLineEdit*>(sender) && !sender->hasFocus())
        sender->setFocus(Qt::OtherFocusReason);
    Analytics::recordEvent(QStringLiteral("Show Filter"));
}

void AdvancedFilterViewController::hide(QWidget* sender)
{
    // Tests the member instead of calling popover(), so hiding does not build a popover just to
    // close it.
    if (m_popover && m_popover->isShown())
        m_popover->close();
    // Closing clears the focus in the search field's window; this covers the sender's window, and
    // also the case where no popover was open.
    if (sender && sender->focusPolicy() != Qt::NoFocus)
        clearMainWindowFocus(sender);
}

// Typing goes back to the window's lists.
void AdvancedFilterViewController::popoverClosed()
{
    // The pointer turns null when the field is destroyed, and then the focus stays as it is.
    clearMainWindowFocus(m_searchField);
}

// The window itself takes the focus: a window left without one would hand it to its first
// control (the search field) again when it is activated.
void AdvancedFilterViewController::clearMainWindowFocus(QWidget* inWindowOf)
{
    if (inWindowOf)
        inWindowOf->window()->setFocus(Qt::OtherFocusReason);
}

// ---- The search field ----

void AdvancedFilterViewController::setSearchField(QLineEdit* field)
{
    // Without this the former field would go on filtering, and setting the same field twice would
    // handle each edit twice.
    if (m_searchField) {
        m_searchField->removeEventFilter(this);
        disconnect(m_searchField, nullptr, this, nullptr);
    }
    m_searchField = field;
    if (!field)
        return;
    field->installEventFilter(this);
    // textEdited() is not emitted for setText(), so search text written by the program does not
    // come back as an edit.
    connect(field, &QLineEdit::textEdited, this, &AdvancedFilterViewController::searchTextEdited);
}

// Acts on the last edit of a burst, once the typing pauses.
void AdvancedFilterViewController::searchTextEdited()
{
    // Edits at 0, 100 and 150 ms get the numbers 1, 2 and 3. The callbacks at 200 and 300 ms find
    // the counter at 3 and do nothing; the one at 350 ms matches and updates the filter.
    const qint64 edit = ++m_searchEdits;
    m_services.scheduler->callAfter(kSearchPause, this, [this, edit] {
        if (m_searchEdits == edit)
            updateSearchField();
    });
}

bool AdvancedFilterViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Return and Escape both close the popover and leave the text alone. Returning true keeps the
    // key from the field.
    if (watched == m_searchField && (isLineEnd(key) || key == Qt::Key_Escape)) {
        hide(m_searchField);
        return true;
    }
    // Key presses can arrive from the search field before the popover exists, hence the test of
    // m_view.
    if (m_view && watched == m_view->tags() && (key == Qt::Key_Delete || key == Qt::Key_Backspace)) {
        deleteSelectedTags();
        return true;
    }
    return false;
}
