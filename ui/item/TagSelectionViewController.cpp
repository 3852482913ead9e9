/*
 * Lets the user tick tags as tokens and writes the ticked names to a group of items or to one
 * project. At most one of m_items and m_list is set, as each setRepresentedObject() overload
 * clears the other. While the picker is visible, a change of target first sends the ticks to the
 * old one and then reloads for the new one; a hidden picker only stores the handles and leaves
 * loading to showEvent() and writing to hideEvent(). No mode is stored: it is worked out at each
 * call from the handles that are still live, so deleting the target leaves the picker idle.
 */
#include "ui/item/TagSelectionViewController.h"

#include "model/ItemTag.h"
#include "model/ListTag.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/TagManager.h"
#include "platform/widgets/ArrayController.h"
#include "platform/widgets/ArrayTableModel.h"
#include "ui/item/TagNames.h"
#include "ui/main/TokenCollectionView.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

QString tagName(const ManagedObject* tag)
{
    return tag->value(QStringLiteral("name")).toString();
}

} // namespace

TagSelectionViewController::TagSelectionViewController(ObjectContext* context, QWidget* parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("tagPicker"));
    m_tags = new ArrayController(this);
    m_model = new ArrayTableModel(*m_tags, this);
    ArrayTableModel::Column names;
    names.data = [](const ManagedObject& tag, int role) {
        return role == Qt::DisplayRole || role == Qt::AccessibleTextRole ? QVariant(tagName(&tag)) : QVariant();
    };
    m_model->addColumn(names);
    m_sectionTitle = new QLabel(this);
    m_sectionTitle->setObjectName(QStringLiteral("tagPickerHeading"));
    m_collectionView = new TokenCollectionView(this);
    m_collectionView->setObjectName(QStringLiteral("tagPickerTokens"));
    m_collectionView->setAccessibleName(QStringLiteral("Tags"));
    m_collectionView->setModel(m_model);
    m_collectionView->setSelectionModel(m_model->selectionModel());
    m_sectionTitle->setBuddy(m_collectionView);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_sectionTitle);
    layout->addWidget(m_collectionView);
}

TagSelectionViewController::~TagSelectionViewController() = default;

void TagSelectionViewController::setRepresentedObject(const QList<TODOItem*>& items)
{
    QList<ObjectHandle<TODOItem>> handles;
    for (TODOItem* item : items)
        handles.append(item);
    // Order counts in this comparison, so the same items in another order write and reload again.
    // An empty list given to an idle picker returns here.
    if (handles == m_items && !m_list.get())
        return;
    // Has to come before the handles change: sendTags() writes to whatever they name at that
    // moment.
    representedObjectWillChange();
    m_items = handles;
    m_list = {};
    if (!items.isEmpty())
        m_sectionTitle->setText(kItemHeading);
    representedObjectDidChange();
}

void TagSelectionViewController::setRepresentedObject(TODOList* project)
{
    if (m_items.isEmpty() && m_list == ObjectHandle<TODOList>(project))
        return;
    representedObjectWillChange();
    m_list = project;
    m_items.clear();
    if (project)
        m_sectionTitle->setText(kProjectHeading);
    representedObjectDidChange();
}

void TagSelectionViewController::representedObjectWillChange()
{
    if (isVisible())
        sendTags();
}

void TagSelectionViewController::representedObjectDidChange()
{
    if (isVisible())
        reloadTags();
}

QList<TODOItem*> TagSelectionViewController::liveItems() const
{
    QList<TODOItem*> items;
    for (const ObjectHandle<TODOItem>& handle : m_items)
        if (TODOItem* item = handle.get(); item && !item->isDeleted())
            items.append(item);
    return items;
}

TODOList* TagSelectionViewController::liveProject() const
{
    TODOList* project = m_list.get();
    return project && !project->isDeleted() ? project : nullptr;
}

void TagSelectionViewController::reloadTags()
{
    QList<ManagedObject*> ticked;
    FetchRequest request;
    if (isItemMode()) {
        request = FetchRequest(ItemTag::entityName(), Predicate::anyKey(QStringLiteral("items.state")) == 0);
        // The set tells whether a tag was met before, the list keeps the order of first meeting.
        // With one item tagged A and another tagged A and B the ticks are A, B, and on sending
        // both items get both names.
        QSet<ManagedObject*> union_;
        for (const TODOItem* item : liveItems())
            for (ItemTag* tag : item->tags())
                if (!union_.contains(tag)) {
                    union_.insert(tag);
                    ticked.append(tag);
                }
    } else if (TODOList* project = liveProject()) {
        request = FetchRequest(ListTag::entityName(), Predicate::anyKey(QStringLiteral("lists.state")) == 0);
        for (ListTag* tag : project->tags())
            ticked.append(tag);
    } else {
        // With no live target the predicate matches nothing, which empties the token list instead
        // of leaving the last target's tags.
        request = FetchRequest(ListTag::entityName(), Predicate::constant(false));
    }
    SortDescriptor byName;
    byName.key = QStringLiteral("name");
    byName.options = Predicate::CaseInsensitive;
    request.sortDescriptors = {byName};
    // Fetch first, then tick, so that the selection is made in the new list.
    m_tags->setFetchRequest(m_context, request);
    m_tags->setSelectedObjects(ticked);
}

QStringList TagSelectionViewController::tagNamesOfSelectedObjects() const
{
    QStringList names;
    for (const ManagedObject* tag : m_tags->selectedObjects())
        names.append(tagName(tag));
    return names;
}

QSet<QString> TagSelectionViewController::offeredNames() const
{
    QSet<QString> names;
    for (const ManagedObject* tag : m_tags->arrangedObjects())
        names.insert(tagName(tag));
    return names;
}

void TagSelectionViewController::sendTags()
{
    // Ticks and offered names are read once, before the first write, so that every item is
    // measured against the same state.
    const QStringList ticked = tagNamesOfSelectedObjects();
    const QSet<QString> offered = offeredNames();
    // A tag the picker did not offer could not be unticked: it stays.
    const auto keepUnoffered = [&](const QStringList& carried) {
        QStringList names = ticked;
        // Ticked A, offered A and B, carried B and C gives A, C: B was offered and left unticked,
        // so it goes, while C could not be chosen and is appended.
        for (const QString& name : carried)
            if (!offered.contains(name) && !names.contains(name))
                names.append(name);
        return names;
    };
    if (isItemMode()) {
        for (TODOItem* item : liveItems())
            TagManager::sharedInstance().setTagNames(keepUnoffered(item->getTagNames()), item);
    } else if (TODOList* project = liveProject()) {
        TagManager::sharedInstance().setTagNames(keepUnoffered(project->getTagNames()), project);
    }
}

QStringList TagSelectionViewController::completions(const QString& substring) const
{
    QStringList names;
    // Anything but item mode, an idle picker included, completes from the project tags.
    if (isItemMode()) {
        for (const ItemTag* tag : TagManager::sharedInstance().allItemTagsInContext(m_context, substring))
            names.append(tag->name());
    } else {
        for (const ListTag* tag : TagManager::sharedInstance().allListTagsInContext(m_context, substring))
            names.append(tag->name());
    }
    return lowerCaseSorted(names);
}

void TagSelectionViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Ticks are loaded before the signal is connected, so opening the picker does not report its
    // own loading as a change by the user.
    reloadTags();
    m_selectionConnection = connect(m_tags, &ArrayController::selectionChanged, this, [this] {
        // A selection change with no live target is not reported.
        if (isItemMode() || isProjectMode())
            Q_EMIT drawTags(tagNamesOfSelectedObjects());
    });
}

void TagSelectionViewController::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Disconnected first, so nothing that the write does to the selection is emitted as drawTags.
    disconnect(m_selectionConnection);
    sendTags();
}
