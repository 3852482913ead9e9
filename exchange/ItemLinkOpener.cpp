/*
 * Turns an item's link into one action carried out through the hooks. The policy judges the link
 * first; unless its verdict is Nothing, the item, project and file lookups run before that verdict
 * is acted on, so a match among them wins over a refusal or a question. What is left is opened,
 * asked about or reported.
 */
#include "exchange/ItemLinkOpener.h"

#include "model/ItemFile.h"
#include "model/TODOItem.h"
#include "model/Utils.h"

ItemLinkOpener::ItemLinkOpener(Hooks hooks) : m_hooks(std::move(hooks)) {}

void ItemLinkOpener::openResourceURLForItem(const TODOItem& item) const
{
    open(item.macResourceURL(), item.name(), item.files());
}

void ItemLinkOpener::open(const QString& rawLink, const QString& title, const QList<ItemFile*>& files) const
{
    const QString link = rawLink.trimmed();
    const ItemLinkPolicy::Decision decision = ItemLinkPolicy::decide(link, title, m_hooks.facts);
    if (decision.action == ItemLinkPolicy::Action::Nothing)
        return;

    // A link is empty here only when a "mailto:" title stands in for it, and that address goes
    // straight to the switch.
    if (!link.isEmpty()) {
        if (const std::optional<qint64> itemID = Utils::itemIDFromURL(decision.url)) {
            m_hooks.selectItem(*itemID);
            return;
        }
        if (const std::optional<qint64> projectID = Utils::projectIDFromURL(decision.url)) {
            m_hooks.selectProject(*projectID);
            return;
        }
        // A file of the item is found by its address in the link text, usable URL or not.
        for (ItemFile* file : files) {
            // An empty address would count as contained in any link, so files without one are
            // passed over.
            if (!file->url().isEmpty() && link.contains(file->url())) {
                m_hooks.openFile(file);
                return;
            }
        }
    }

    switch (decision.action) {
    case ItemLinkPolicy::Action::OpenDirectly:
    case ItemLinkPolicy::Action::OpenFile:
        m_hooks.openUrl(decision.url);
        break;
    case ItemLinkPolicy::Action::AskFirst:
        if (m_hooks.confirmOpen(decision.url))
            m_hooks.openUrl(decision.url);
        break;
    case ItemLinkPolicy::Action::RefuseFile: // a missing file, a folder, a program or a launcher entry
    case ItemLinkPolicy::Action::ReportInvalid:
        Utils::reportError(ItemLinkPolicy::kInvalidLinkTitle, ItemLinkPolicy::kInvalidLinkMessage.arg(link));
        break;
    case ItemLinkPolicy::Action::Nothing:
        break;
    }
}
