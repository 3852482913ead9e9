/*
 * Turns the content of a drag into the title, icon, link and notes of one new item. The handlers
 * for addresses, note links and other content each work out what they know and pass it to
 * handleLink, which fills the gaps from a DropSnapshot and asks the target for the item. An absent
 * optional means "use the drag's own value", while an empty string counts as given.
 */
#include "exchange/DropItemFactory.h"

#include "exchange/DropTypes.h"
#include "model/Utils.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QTextDocument>

DroppedItemPtr DropItemFactory::handleLink(const DropSnapshot& drop, DropTarget* target,
                                           const std::optional<QString>& title, const QString& icon,
                                           const std::optional<QString>& link,
                                           const std::optional<QString>& notes)
{
    if (!target)
        return nullptr;
    QString itemTitle;
    if (title)
        itemTitle = *title;
    else
        itemTitle = drop.text.isEmpty() ? QStringLiteral("Dragged item") : drop.text;
    const std::optional<QString> itemLink = link ? link : drop.url;
    return target->addItem(itemTitle, icon, itemLink, notes);
}

DroppedItemPtr DropItemFactory::handleEmailAddress(const QMimeData& drop, DropTarget* target)
{
    const QString address = drop.text();
    return handleLink(DropSnapshot::of(drop), target, address, DropIcons::kEnvelope,
                      QStringLiteral("mailto:%1").arg(address), std::nullopt);
}

// Expects text that DroppedContentRecognizer::isRichEmailAddress has accepted, as only then does
// validateRichEmail give a non-empty address for the link.
DroppedItemPtr DropItemFactory::handleRichEmailAddress(const QMimeData& drop, DropTarget* target)
{
    const QString text = drop.text();
    const QString address = Utils::validateRichEmail(text);
    return handleLink(DropSnapshot::of(drop), target, text, DropIcons::kEnvelope,
                      QStringLiteral("mailto:%1").arg(address), std::nullopt);
}

DroppedItemPtr DropItemFactory::handleEvernote(const QMimeData& drop, DropTarget* target)
{
    // The note application's own HTML type is preferred; plain HTML is the fallback.
    QByteArray html = drop.data(DropTypes::kNoteLinkHtml);
    if (html.isEmpty())
        html = drop.data(DropTypes::kHtml);
    // Stays unset when the drag has no HTML, so handleLink then titles the item with the drag's
    // text.
    std::optional<QString> title;
    if (!html.isEmpty()) {
        QTextDocument document;
        document.setHtml(QString::fromUtf8(html));
        title = document.toPlainText();
    }
    return handleLink(DropSnapshot::of(drop), target, title, DropIcons::kPen, drop.text(), std::nullopt);
}

DroppedItemPtr DropItemFactory::handleOther(const QMimeData& drop, DropTarget* target)
{
    return handleLink(DropSnapshot::of(drop), target, std::nullopt, DropIcons::kPen, std::nullopt,
                      std::nullopt);
}

QString DropItemFactory::titleForFile(const QString& path)
{
    // cleanPath drops a trailing slash, without which a folder such as "/a/Plans/" would have an
    // empty file name. Only the last extension goes: "report.v2.pdf" becomes "report.v2".
    const QFileInfo info(QDir::cleanPath(path));
    const QString title = info.completeBaseName();
    return title.isEmpty() ? info.fileName() : title;
}
