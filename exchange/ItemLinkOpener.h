#pragma once

#include "exchange/ItemLinkPolicy.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

class ItemFile;
class TODOItem;

// Opens what an item's link points to: the program's own item and project links select them, a
// link that holds the address of one of the item's files opens that file, and anything else goes
// to the system as ItemLinkPolicy allows. An unusable link is reported and changes nothing.
class ItemLinkOpener
{
public:
    // What opening reaches outside this class; the main window, the file manager and the
    // desktop in the program, recorders in tests.
    struct Hooks
    {
        std::function<void(qint64 serverID)> selectItem;
        std::function<void(qint64 projectID)> selectProject;
        std::function<void(ItemFile* file)> openFile; // downloads the item's file when needed
        std::function<bool(const QUrl& url)> openUrl; // with the system's default application
        // Whether a link of a scheme that is not opened directly may be opened.
        std::function<bool(const QUrl& url)> confirmOpen;
        ItemLinkPolicy::FileFactsLookup facts = ItemLinkPolicy::factsOf;
    };

    explicit ItemLinkOpener(Hooks hooks);

    void openResourceURLForItem(const TODOItem& item) const;
    // The same for an item's link, title and files.
    void open(const QString& link, const QString& title, const QList<ItemFile*>& files) const;

private:
    Hooks m_hooks;
};
