#pragma once

#include <QObject>

class AccountManager;
class ArrayController;
class ObjectContext;
class TODOItem;

// The items the user visited last, newest first: every item the main window's navigation visits
// comes to the top, at most 20 are shown. The list is kept across launches in the signed-in
// user's record (its recentlyVisited relation, in the same order). Items without a name, in the
// trash or deleted stay in the list but are neither shown nor counted. Items removed from the store,
// and every item of a store that closes, leave the list: it never holds an object that is gone.
class RecentItemsManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaximumShown = 20;

    // The program's one list, made on first use from the record of the shared account.
    static RecentItemsManager& shared();
    // Starts with the items of the account's current user record (none without a record).
    explicit RecentItemsManager(AccountManager& account, QObject* parent = nullptr);
    ~RecentItemsManager() override;

    // A visit: the item moves (or comes) to the top, here and in the user record. Past 20 shown
    // items one visit drops the last shown item and the record's last element.
    void addToRecent(TODOItem* item);
    // Empties the shown list; the user record empties its own list when the user changes.
    void removeAllRecent();

    // The list: its content is every kept item, its arranged objects the shown ones.
    ArrayController& recentItemsArrayController() const { return *m_controller; }

private:
    // Follows the deletions of the items' store, and its closing.
    void followStore(ObjectContext* context);

    AccountManager& m_account;
    ArrayController* m_controller;
    ObjectContext* m_context = nullptr;
};
