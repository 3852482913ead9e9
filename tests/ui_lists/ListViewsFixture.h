/*
 * Starts the main window with a factory that builds the inbox and master list controllers and
 * gives them services which record their calls here. A test calls startWithLists() first; until
 * then names, inbox, masterList and the project are not set. It then adds items, drives the filter
 * or types into an editor, and compares the displayed names or the recorded lists with what it
 * expects.
 */
#pragma once

#include "tests/support/ManualClock.h"
#include "tests/ui_lists/QuadrantTablesFixture.h"

#include "exchange/DroppedContentHandler.h"
#include "ui/lists/InboxTableView.h"
#include "ui/lists/InboxViewController.h"
#include "ui/lists/MasterListDataSource.h"
#include "ui/lists/MasterListTableView.h"
#include "ui/lists/MasterListViewController.h"

// The main window with the quadrant tables, the inbox and the master list, and an item filter of
// the test's own: the names that contain a text, in the order of the names. E-mails, chosen files
// and uploads are recorded.
class ListViewsFixture : public QuadrantTablesFixture
{
protected:
    class NameFilter : public ItemFilterStandIn
    {
    public:
        // Both branches ask for state 0, so items in other states stay out even without a text.
        // The && belongs to the second branch as a whole.
        Predicate userFilterPredicate() const override
        {
            return text.isEmpty() ? Predicate::key(QStringLiteral("state")) == 0
                                  : Predicate::key(QStringLiteral("state")) == 0
                    && Predicate::key(QStringLiteral("name")).contains(text);
        }
        bool isFiltering() const override { return !text.isEmpty(); }
        QList<SortDescriptor> sortDescriptors() const override
        {
            return {SortDescriptor{QStringLiteral("name"), ascending, Predicate::None, {}}};
        }
        bool sortModeIsManual() const override { return false; }
        // Clears the text but keeps the sort direction. It counts and emits even when the text was
        // already empty, so resets tells how often it was called.
        void reset() override
        {
            ++resets;
            text.clear();
            Q_EMIT filtersChanged();
        }
        void search(const QString& what)
        {
            text = what;
            Q_EMIT filtersChanged();
        }
        void order(bool up)
        {
            ascending = up;
            Q_EMIT sortDescriptorsChanged();
        }
        QString text;
        bool ascending = true;
        int resets = 0;
    };

    struct Email
    {
        QStringList names;
        QString title;
    };

    void startWithLists()
    {
        // One object under two names: filter is the fixture's general pointer, and names gives
        // tests access to search(), order() and resets. It is set before the window parts are
        // made.
        names = new NameFilter;
        filter = names;
        MainWindowParts parts = tableParts();
        // Called with a slot, it builds that slot's controller and keeps a pointer for the tests.
        // Slots other than the two lists get null.
        parts.centreView = [this](MainWindowController& owner, CentreSlot slot) -> CentreView* {
            // Copies the names at the moment of sending, so later changes to the items do not
            // alter the record. Both lists use it and append to the same emails.
            const auto email = [this](const QList<TODOItem*>& items, const QString& title) {
                Email sent{{}, title};
                for (const TODOItem* item : items)
                    sent.names << item->name();
                emails.append(sent);
            };
            if (slot == CentreSlot::Inbox) {
                InboxViewController::Services services;
                services.window = &owner;
                // A blank title creates nothing and returns null; otherwise the spaces at both
                // ends go, so "  Milk " becomes "Milk". The null project makes it an inbox item.
                services.addInboxItemWithTitle = [this](const QString& title, const QString& icon, const QString& url,
                                                        const QString& notes) -> TODOItem* {
                    if (title.trimmed().isEmpty())
                        return nullptr;
                    TODOItem* item = document->newItemForProject(nullptr, title.trimmed(), notes);
                    item->setIcon(icon);
                    item->setMacResourceURL(url);
                    return item;
                };
                // Read when the service is called, so a test may fill chosenFiles after the start.
                // The droppedContent pointer below is copied once, while the inbox is being built.
                services.chooseFiles = [this] { return chosenFiles; };
                services.uploadFile = [this](TODOItem* item) { uploads << item->name(); };
                services.emailItems = email;
                services.emailInDomain = kEmailInDomain;
                services.droppedContent = droppedContent;
                inbox = new InboxViewController(services);
                return inbox;
            }
            if (slot == CentreSlot::MasterList) {
                MasterListViewController::Services services;
                services.window = &owner;
                services.clock = &clock;
                services.emailItems = email;
                masterList = new MasterListViewController(services);
                return masterList;
            }
            return nullptr;
        };
        transformerSources();
        startAndFinish(parts);
        // The window exists only after startAndFinish(), so it is passed on here.
        transformerSources().window = window;
        QApplication::setActiveWindow(window);
        // Keyboard focus needs an active window, and typeTitle() finds its editor through the
        // focus. A failed ASSERT leaves just this function, not the calling test.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        project = window->getSelectedProject();
        ASSERT_NE(project, nullptr);
    }

    // An inbox item as the server sent it.
    TODOItem* addInboxItem(const QString& name, int state = 0)
    {
        // No project, as for the items the inbox service adds.
        TODOItem* item = document->newItemForProject(nullptr, name);
        item->setState(state);
        // One a minute, so that the newest-first order is plain.
        item->setCreationDate(QDateTime::fromSecsSinceEpoch(1700000000 + 60 * ++m_inboxItems));
        // The new item's changes are processed before edited_since is cleared, and the clearing
        // then gets a pass of its own.
        context->processPendingChanges();
        item->setEdited_since(0);
        context->processPendingChanges();
        return item;
    }

    // Lists the arranged rows, so filter and order are already applied. Header rows become "# "
    // and the project's name. The kind of row is tested first because the casts are unchecked.
    static QStringList namesOf(const ArrayController& list)
    {
        QStringList shown;
        for (ManagedObject* object : list.arrangedObjects()) {
            if (MasterListDataSource::isProjectRow(object))
                shown << QStringLiteral("# ") + static_cast<TODOList*>(object)->name();
            else
                shown << static_cast<TODOItem*>(object)->name();
        }
        return shown;
    }
    QStringList inboxNames() const { return namesOf(inbox->arrayController()); }
    QStringList masterNames() const { return namesOf(masterList->dataSource()); }

    // Types a title into the open row editor and ends it with a key.
    void typeTitle(QAbstractItemView& view, const QString& title, Qt::Key end)
    {
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        // Keeps the keys from going to some other widget, such as a field outside this list, when
        // no row editor opened.
        ASSERT_TRUE(view.isAncestorOf(editor)) << "no row editor has the focus";
        QTest::keyClicks(editor, title);
        QTest::keyClick(editor, end);
        // The editor closes on the next turn, and the end of the typing is taken on the one after.
        for (int turn = 0; turn < 3; ++turn)
            testsupport::spinEventLoop();
    }

    ManualClock clock;
    NameFilter* names = nullptr;
    DroppedContentHandler* droppedContent = nullptr; // the inbox's drops, when a test sets one before the start
    InboxViewController* inbox = nullptr;
    MasterListViewController* masterList = nullptr;
    QList<Email> emails;
    QStringList chosenFiles;
    QStringList uploads;

private:
    // Raised before use: the first item is dated 60 seconds after the base time, the second 120.
    int m_inboxItems = 0;
};
