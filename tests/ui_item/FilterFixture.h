/*
 * Sets up what a test of the item filter needs: SetUp() builds a store, a defaults file and a
 * small window, and makeFilter() then puts an AdvancedFilterViewController on top of them.
 * services() links the two by handing the controller pointers into the fixture, so a test steers
 * the filter through the same clock, scheduler, alerts and defaults it holds itself. Call
 * makeFilter() before passing() or selectTags(), which dereference the filter. Change the
 * signed-in user before it too, since the controller asks for its collaborators while it is
 * constructed.
 */
#pragma once

#include "support/RecordedEvents.h"
#include "support/TextPrinting.h"
#include "support/ManualClock.h"
#include "support/ManualScheduler.h"
#include "support/ScriptedAlertPresenter.h"
#include "support/TestSupport.h"

#include "model/ItemTag.h"
#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/TagManager.h"
#include "platform/ObjectContext.h"
#include "platform/UserDefaults.h"
#include "ui/item/AdvancedFilterView.h"
#include "ui/item/AdvancedFilterViewController.h"
#include "ui/lists/TimeFilterRange.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

// A filter on a fresh store and defaults file: a window with the search field it searches,
// the driven clock and scheduler, scripted alerts, a signed-in user and two collaborators.
class FilterFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These services outlive a single test, so they are put back to their defaults before the
        // document is made, and again in TearDown() for whatever runs next.
        MyDocument::services() = MyDocument::Services();
        document = std::make_unique<MyDocument>(folder.file(QStringLiteral("store.sqlite")));
        ASSERT_TRUE(document->isOpen());
        context = document->managedObjectContext();
        defaults = std::make_unique<UserDefaults>(folder.file(QStringLiteral("defaults.ini")));
        alerts = std::make_unique<ScriptedAlertPresenter>(defaults.get());
        me.username = me.email = QStringLiteral("me@example.com");
        me.fullName = QStringLiteral("Mia Me");
        ann.username = ann.email = QStringLiteral("ann@example.com");
        ann.fullName = QStringLiteral("Ann Archer");
        bob.username = bob.email = QStringLiteral("bob@example.com");
        bob.fullName = QStringLiteral("Bob Baker");
        // Neither in name order nor without the signed-in user, so a test can see both the sorting
        // and the user being left out of the others.
        collaboratorList = {bob, me, ann};

        searchField = new QLineEdit;
        searchField->setObjectName(QStringLiteral("searchField"));
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(searchField);
        layout->addWidget(new QLineEdit); // somewhere else for the focus to be
        window.resize(500, 300);
    }

    void TearDown() override
    {
        // The filter was given a pointer to the document's context, so it has to go before the
        // document does.
        filter.reset();
        document.reset();
        MyDocument::services() = MyDocument::Services();
    }

    AdvancedFilterViewController::Services services()
    {
        AdvancedFilterViewController::Services s;
        s.defaults = defaults.get();
        s.context = context;
        s.scheduler = &scheduler;
        s.clock = &clock;
        s.alerts = alerts.get();
        s.signedInUser = [this] { return std::optional<User>(me); };
        s.collaborators = [this](std::function<void(const QList<User>&)> fresh) {
            // Keeps the callback so that a test can deliver a newer list later; the list known now
            // is returned at once.
            freshCollaborators = std::move(fresh);
            return collaboratorList;
        };
        return s;
    }

    AdvancedFilterViewController& makeFilter()
    {
        filter = std::make_unique<AdvancedFilterViewController>(services());
        filter->setSearchField(searchField);
        return *filter;
    }

    void showWindow()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    TODOItem* item(const QString& name, int state = 0)
    {
        TODOItem* item = document->newItemForProject(nullptr, name);
        item->setState(state);
        return item;
    }

    // Adds the name to each carrier and returns the tag then found under it. With no carriers
    // nothing is added and only the lookup remains.
    ItemTag* tag(const QString& name, const QList<TODOItem*>& carriers)
    {
        for (TODOItem* carrier : carriers)
            TagManager::sharedInstance().addTagName(name, carrier);
        context->processPendingChanges();
        return TagManager::sharedInstance().getItemTagForName(name, context);
    }

    // The names of the given items the filter's predicate lets through, in their order.
    QStringList passing(const QList<TODOItem*>& items) const
    {
        const Predicate predicate = filter->userFilterPredicate();
        QStringList names;
        for (const TODOItem* candidate : items)
            if (predicate.evaluate(*candidate))
                names.append(candidate->name());
        return names;
    }

    void selectTags(const QList<ItemTag*>& tags)
    {
        filter->tagsArrayController().rearrangeObjects();
        filter->setSelectedTags(tags);
    }

    // Members are destroyed in reverse order, so the folder goes after everything that keeps a
    // file in it.
    testsupport::TempFolder folder;
    std::unique_ptr<MyDocument> document;
    ObjectContext* context = nullptr;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<ScriptedAlertPresenter> alerts;
    ManualScheduler scheduler;
    ManualClock clock;
    User me, ann, bob;
    QList<User> collaboratorList;
    std::function<void(const QList<User>&)> freshCollaborators;
    QWidget window;
    QLineEdit* searchField = nullptr;
    std::unique_ptr<AdvancedFilterViewController> filter;
};
