#pragma once

#include "exchange/PrintOptions.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

class ProjectViewSource;
class TODOItem;
class TODOList;

// The nested dictionaries of plain values that the print template "main" receives, shaped by the
// print options. Top-level keys: "projects" (project entries), "title", "items" (item entries) and
// "footer" ("inline" or "none", a CSS display value).
class PrintData
{
public:
    PrintData() = delete;

    enum ProjectMode { SelectedItems = 0, ActiveQuadrant = 1, WholeProject = 2 };

    // The servers by which owners' pictures are found and item links recognised.
    struct Servers
    {
        QUrl syncServer;       // the sync server's address
        QString fileStoreHost; // where uploaded item files live
        // The addresses the program is set to use now.
        static Servers current();
    };

    // Items to item entries: the item's stored values, with the print options applied and the
    // derived keys ("isCompleted", "avatar", "stringForEffort", "stringForURL") added.
    static QVariantList refactoringItems(const QList<TODOItem*>& items, const PrintOptions& options,
                                         const Servers& servers = Servers::current());
    static QString printFooter(const PrintOptions& options);

    // The project's stored values (its password left out), without its items.
    static QVariantMap projectEntry(const TODOList& project);

    // The print of the selected project: its selected items, its active quadrant or all four
    // quadrants, as the quadrant lists show them; grouped under "quadrants" or in one "items"
    // list. Nothing without a selected project, an active quadrant (modes 0 and 1) or a known mode.
    static std::optional<QVariantMap> projectDictionary(const ProjectViewSource& view, int mode,
                                                        const PrintOptions& options);

    // One row of the master list: a project header or an item.
    struct MasterListRow
    {
        TODOList* project = nullptr;
        TODOItem* item = nullptr;
    };
    // Grouped: one project entry per project row with the items of the rows that follow it (items
    // before the first project row are left out). Otherwise "Master View" with every item row.
    static QVariantMap masterListDictionary(const QList<MasterListRow>& rows, bool groupByProject,
                                            const PrintOptions& options);
    static QVariantMap inboxDictionary(const QList<TODOItem*>& items, const PrintOptions& options);

    // The text of an effort level 1-9; the empty text for any other level.
    static QString stringForEffort(int effort);
    // What a link of an item is called in a printout.
    static QString stringForURL(const QString& link, const Servers& servers);
    // Where the owner's picture is found on the sync server.
    static QString avatarAddress(const QString& ownerUsername, const Servers& servers);
};
