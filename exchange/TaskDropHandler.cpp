/*
 * Reads the link and the task data out of a drag first, then has DropItemFactory make the item,
 * and only then sets dates and tags on it. A drop that yields no item therefore ends before those
 * setters.
 */
#include "exchange/TaskDropHandler.h"

#include "exchange/DropItemFactory.h"
#include "exchange/DropTypes.h"
#include "exchange/OmnifocusParser.h"

#include <QDebug>
#include <QMimeData>

DroppedItemPtr TaskDropHandler::handleOmniFocus(const QMimeData& drop, DropTarget* target)
{
    const std::optional<QString> link = taskLink(drop.data(DropTypes::kRichText));
    // The empty string is for the log only; the factory below gets the optional itself, so a
    // missing link stays missing.
    qDebug().noquote() << QStringLiteral("link: '%1'").arg(link.value_or(QString()));
    const DropSnapshot snapshot = DropSnapshot::of(drop);
    const OmnifocusParser tasks = OmnifocusParser::parse(drop.data(DropTypes::kTaskManagerTasks));

    const DroppedItemPtr item = DropItemFactory::handleLink(snapshot, target, snapshot.text, DropIcons::kPen, link,
                                                            tasks.xmlParseString());
    if (!item)
        return nullptr;
    // Due date first: a start date after it then moves the due date to an hour after the start.
    item->setDueDate(tasks.omniDueDate());
    item->setStartDate(tasks.omniStartDate());
    for (const QString& context : tasks.omniCategories())
        item->addTag(context);
    item->addTag(QStringLiteral("omnifocus"));
    return item;
}

std::optional<QString> TaskDropHandler::taskLink(const QByteArray& richText)
{
    const QString text = QString::fromUtf8(richText);
    const qsizetype start = text.indexOf(QLatin1String("omnifocus:///"));
    if (start < 0)
        return std::nullopt;
    const qsizetype end = text.indexOf(QLatin1Char('"'), start);
    return text.mid(start, end < 0 ? -1 : end - start);
}
