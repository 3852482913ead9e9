/*
 * Turns projects, master list rows and inbox items into the nested maps that the print template
 * reads. Each item begins as a copy of its stored values, and the print options then add, replace
 * or remove keys. The project, master list and inbox builders all get their item entries from
 * refactoringItems and take project headers from projectEntry. No state is kept between calls, and
 * the server addresses come from the current settings when a caller passes none, as the builders
 * here do.
 */
#include "exchange/PrintData.h"

#include "exchange/HtmlText.h"
#include "exchange/ProjectViewSource.h"
#include "exchange/ZIRUtilities.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/Utils.h"
#include "platform/UserDefaults.h"

#include <QLocale>
#include <QUrl>

#include <array>

namespace {

constexpr int kQuadrantCount = 4;
const QString kDefaultIcon = QStringLiteral("empty_orange128.png");
// The file store's host, where uploaded item files live; a setting so that test servers can move it.
const QString kFileStoreHostKey = QStringLiteral("file_store_host");
const QString kDefaultFileStoreHost = QStringLiteral("files.quexel.app");

QString dateText(const QDateTime& date, bool dayOnly)
{
    return QLocale().toString(date.toLocalTime(),
                              dayOnly ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Dates become texts with the option on; without it, or without a value, the key goes.
void applyDate(QVariantMap& entry, const QString& key, const QDateTime& date, bool printDates, bool dayOnly)
{
    // The entry already holds the raw date copied from the item, so it has to be removed
    // explicitly; left in place, the template would still print it.
    if (printDates && date.isValid())
        entry.insert(key, dateText(date, dayOnly));
    else
        entry.remove(key);
}

// The host with its port when the address names one.
QString hostOf(const QUrl& address)
{
    return address.port() >= 0 ? QStringLiteral("%1:%2").arg(address.host()).arg(address.port()) : address.host();
}

// Copies the item's stored values and then corrects the copy key by key, so a key that no step
// touches reaches the template as stored. lastOwner and lastAvatar belong to the caller and carry
// the last avatar address from one item to the next.
QVariantMap itemEntry(const TODOItem& item, const PrintOptions& options, const PrintData::Servers& servers,
                      QString& lastOwner, QString& lastAvatar)
{
    QVariantMap entry = ZIRUtilities::dictionaryFromObject(item);

    const QVariant completion = item.valueAt(TODOItem::completionPercentageAttribute);
    entry.insert(QStringLiteral("isCompleted"),
                 completion.isValid() && completion.toDouble() >= 100.0 ? QStringLiteral("visible")
                                                                        : QStringLiteral("hidden"));

    const QString owner = item.ownerUsername();
    // lastOwner starts out empty and empty owners are skipped here, so the first named owner
    // always gets an address made.
    if (options.printOwner && !owner.isEmpty()) {
        // The address is made once per owner and reused for the owner's further items.
        if (owner != lastOwner) {
            lastOwner = owner;
            lastAvatar = PrintData::avatarAddress(owner, servers);
        }
        entry.insert(QStringLiteral("avatar"), lastAvatar);
    }
    if (!options.printOwner)
        entry.remove(QStringLiteral("ownerUsername"));

    if (!options.printIcon || item.icon() == kDefaultIcon)
        entry.remove(QStringLiteral("icon"));

    // The notes are cut before the HTML conversion, so the maximum counts characters of the stored
    // text and the cut can't fall inside markup added by the conversion.
    const QString notes = item.descriptionText();
    if (options.printNotes && !notes.isEmpty())
        entry.insert(QStringLiteral("descriptionText"), HtmlText::makeValidHTML(options.cutNotes(notes)));
    else
        entry.remove(QStringLiteral("descriptionText"));

    // All-day items print start and due dates as days only; until and completion dates keep their
    // time even then.
    const bool allDay = item.allDay();
    applyDate(entry, QStringLiteral("startDate"), item.startDate(), options.printDates, allDay);
    applyDate(entry, QStringLiteral("dueDate"), item.dueDate(), options.printDates, allDay);
    applyDate(entry, QStringLiteral("untilDate"), item.untilDate(), options.printDates, false);
    applyDate(entry, QStringLiteral("completionDate"), item.completionDate(), options.printDates, false);

    if (options.printEffort && item.effort() != 0)
        entry.insert(QStringLiteral("stringForEffort"), PrintData::stringForEffort(item.effort()));

    const QString link = item.macResourceURL();
    if (!link.isEmpty())
        entry.insert(QStringLiteral("stringForURL"), PrintData::stringForURL(link, servers));
    return entry;
}

QVariantMap quadrantEntry(const TODOList& project, int quadrant, const QList<TODOItem*>& items,
                          const PrintOptions& options)
{
    return {{QStringLiteral("name"), project.nameForQuadrant(unsigned(quadrant))},
            {QStringLiteral("items"), PrintData::refactoringItems(items, options)}};
}

} // namespace

PrintData::Servers PrintData::Servers::current()
{
    const QString fileStoreHost = UserDefaults::standardUserDefaults().stringValue(kFileStoreHostKey);
    return {Utils::syncServerURL(), fileStoreHost.isEmpty() ? kDefaultFileStoreHost : fileStoreHost};
}

// Gives one entry per item in the given order. The pointers are dereferenced unchecked, so the
// list must hold no null. Only the last owner is remembered: owners A, A, B, A cause three address
// builds.
QVariantList PrintData::refactoringItems(const QList<TODOItem*>& items, const PrintOptions& options,
                                         const Servers& servers)
{
    QVariantList entries;
    entries.reserve(items.size());
    QString lastOwner;
    QString lastAvatar;
    for (const TODOItem* item : items)
        entries.append(itemEntry(*item, options, servers, lastOwner, lastAvatar));
    return entries;
}

QString PrintData::printFooter(const PrintOptions& options)
{
    return options.printFooter ? QStringLiteral("inline") : QStringLiteral("none");
}

// The entry is a plain map by the time PrintTemplate sees it, and that class leaves passwords out
// only of store objects it expands itself, so the removal has to happen here.
QVariantMap PrintData::projectEntry(const TODOList& project)
{
    QVariantMap entry = ZIRUtilities::dictionaryFromObject(project);
    // A printout is no place for the project's password.
    entry.remove(QStringLiteral("password"));
    return entry;
}

std::optional<QVariantMap> PrintData::projectDictionary(const ProjectViewSource& view, int mode,
                                                        const PrintOptions& options)
{
    const TODOList* project = view.selectedProject();
    if (!project)
        return std::nullopt;

    QList<int> quadrants;
    if (mode == WholeProject) {
        quadrants = {0, 1, 2, 3};
    } else if (mode == ActiveQuadrant || mode == SelectedItems) {
        const int active = view.activeQuadrant();
        // The index is checked before it goes to the view and to nameForQuadrant, which takes it
        // as unsigned: -1 would arrive there as a huge number.
        if (active < 0 || active >= kQuadrantCount)
            return std::nullopt;
        quadrants = {active};
    } else {
        return std::nullopt;
    }

    // Only one of these lists is filled, depending on printQuadrant. Grouped, an empty quadrant
    // still gets an entry with its name; ungrouped, the items are joined into one flat list, so
    // quadrants with 2, 0, 1 and 3 items give 6 entries in quadrant order.
    QVariantList quadrantEntries;
    QVariantList itemEntries;
    for (const int quadrant : quadrants) {
        const QList<TODOItem*> items =
            mode == SelectedItems ? view.selectedItems(quadrant) : view.arrangedItems(quadrant);
        if (options.printQuadrant)
            quadrantEntries.append(quadrantEntry(*project, quadrant, items, options));
        else
            itemEntries.append(refactoringItems(items, options));
    }

    QVariantMap entry = projectEntry(*project);
    if (options.printQuadrant)
        entry.insert(QStringLiteral("quadrants"), quadrantEntries);
    else
        entry.insert(QStringLiteral("items"), itemEntries);
    return QVariantMap{{QStringLiteral("projects"), QVariantList{entry}},
                       {QStringLiteral("footer"), printFooter(options)}};
}

QVariantMap PrintData::masterListDictionary(const QList<MasterListRow>& rows, bool groupByProject,
                                            const PrintOptions& options)
{
    QVariantMap dictionary;
    if (groupByProject) {
        QVariantList projects;
        const TODOList* project = nullptr;
        QList<TODOItem*> items;
        // Stores the project collected so far together with its items. Before the first header
        // there is none, so the call then does nothing.
        const auto closeProject = [&] {
            if (!project)
                return;
            QVariantMap entry = projectEntry(*project);
            entry.insert(QStringLiteral("items"), refactoringItems(items, options));
            projects.append(entry);
        };
        for (const MasterListRow& row : rows) {
            // A header ends the group before it. Rows a, P, b, c, Q give P with b and c, then Q
            // with an empty list; item a precedes any header and is dropped.
            if (row.project) {
                closeProject();
                project = row.project;
                items.clear();
            } else if (row.item && project) {
                items.append(row.item);
            }
        }
        // No header follows the last group, so it has to be closed here or it would be missing.
        closeProject();
        dictionary.insert(QStringLiteral("projects"), projects);
    } else {
        QList<TODOItem*> items;
        for (const MasterListRow& row : rows) {
            if (row.item)
                items.append(row.item);
        }
        dictionary.insert(QStringLiteral("title"), QStringLiteral("Master View"));
        dictionary.insert(QStringLiteral("items"), refactoringItems(items, options));
    }
    dictionary.insert(QStringLiteral("footer"), printFooter(options));
    return dictionary;
}

QVariantMap PrintData::inboxDictionary(const QList<TODOItem*>& items, const PrintOptions& options)
{
    return {{QStringLiteral("title"), QStringLiteral("Inbox")},
            {QStringLiteral("items"), refactoringItems(items, options)},
            {QStringLiteral("footer"), printFooter(options)}};
}

QString PrintData::stringForEffort(int effort)
{
    static const std::array<const char*, 9> texts = {"<1 hour",    "1-2 hours", "Half a day", "One day",
                                                     "Half a week", "One week",  "Two weeks",  "One month",
                                                     "Several months"};
    // Levels count from 1 and the array from 0: level 1 reads texts[0], level 9 texts[8]. The
    // check comes first because level 0 would otherwise index with -1 turned into a huge size.
    if (effort < 1 || effort > int(texts.size()))
        return QString(QLatin1String(""));
    return QString::fromLatin1(texts[size_t(effort - 1)]);
}

QString PrintData::stringForURL(const QString& link, const Servers& servers)
{
    if (link.startsWith(QLatin1String("message:")))
        return QStringLiteral("Open in Mail");
    if (link.startsWith(QLatin1String("evernote:")))
        return QStringLiteral("Open in Evernote");
    // The slashes before the host and the path after it frame the whole host name, while the
    // scheme stays open, so http and https links are both recognised. A link that fits no case is
    // printed unchanged.
    if (link.contains(QStringLiteral("//") + servers.fileStoreHost + QStringLiteral("/prod_qx_files/"))
        || link.contains(QStringLiteral("//") + hostOf(servers.syncServer) + QStringLiteral("/api/v1/file/")))
        return QStringLiteral("Open file");
    return link;
}

QString PrintData::avatarAddress(const QString& ownerUsername, const Servers& servers)
{
    // Scheme, host and port are all that remain, so a path in the sync server's address doesn't
    // end up before /avatar/.
    const QString base = servers.syncServer.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment
                                         | QUrl::RemoveUserInfo | QUrl::StripTrailingSlash);
    return base + QStringLiteral("/avatar/") + ownerUsername;
}
