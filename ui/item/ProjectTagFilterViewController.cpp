/*
 * Narrows the project list to tags picked in a popover list, in a token field or with the archived
 * button. The selection of m_tagsArrayController is the record of the choice. The token field,
 * reset and the archived button go through setSelectedTags, which brings selection, field, label
 * and button into line and posts a notification. selectionChanged hands the choice to the delegate
 * once its tags differ from m_lastSelection. Delete or Backspace in the list takes the chosen tags
 * away from their projects, after a question.
 */
#include "ui/item/ProjectTagFilterViewController.h"

#include "model/ListTag.h"
#include "model/TODOList.h"
#include "model/TagManager.h"
#include "platform/Analytics.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectContext.h"
#include "platform/ObjectHandleLists.h"
#include "platform/widgets/AlertPresenter.h"
#include "platform/widgets/ArrayController.h"
#include "platform/widgets/ArrayTableModel.h"
#include "platform/widgets/Popover.h"
#include "platform/widgets/TokenField.h"
#include "ui/item/TagNames.h"
#include "ui/item/TagRemovalQuestions.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

const QString ProjectTagFilterViewController::kArchivedTagNotification = QStringLiteral("ARCHIVED_TAG_NOTIFICATION");
const QString ProjectTagFilterViewController::kArchivedKey = QStringLiteral("archived");
const QString ProjectTagFilterViewController::kArchivedTagName = QStringLiteral("archived");

ProjectTagFilterViewController::ProjectTagFilterViewController(ObjectContext* context, AlertPresenter& alerts,
                                                               QObject* parent)
    : QObject(parent), m_context(context), m_alerts(alerts)
{
    m_tagsArrayController = new ArrayController(this);
    FetchRequest request(ListTag::entityName());
    SortDescriptor byName;
    byName.key = QStringLiteral("name");
    // Names are compared in lower case, so "Apple" and "apple" rank as equal and capitals do not
    // form a group of their own.
    byName.comparator = [](const ManagedObject& a, const ManagedObject& b) {
        return QString::localeAwareCompare(a.value(QStringLiteral("name")).toString().toLower(),
                                           b.value(QStringLiteral("name")).toString().toLower());
    };
    request.sortDescriptors.append(byName);
    // The order goes to the fetch and to the controller as well, so a later rearrangement follows
    // it too.
    m_tagsArrayController->setSortDescriptors({byName});
    // Without a context nothing is fetched, and refreshUI shows the archived button disabled.
    if (context)
        m_tagsArrayController->setFetchRequest(context, request);
    // Comes after the array controller, which the table model is built on, and before refreshUI,
    // which writes to the widgets made here.
    buildView();
    // Recorded before the connection is made, so the first signal is compared with the starting
    // selection.
    m_lastSelection = handlesTo(getSelectedTags());
    connect(m_tagsArrayController, &ArrayController::selectionChanged, this,
            &ProjectTagFilterViewController::selectionChanged);
    refreshUI();
}

ProjectTagFilterViewController::~ProjectTagFilterViewController()
{
    // The popover is made without a parent, so it has to be deleted here.
    delete m_tagsPopover;
}

void ProjectTagFilterViewController::buildView()
{
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("projectTagFilter"));
    m_view->setAccessibleName(tr("Project tags"));
    m_collectionView = new QListView(m_view);
    m_collectionView->setObjectName(QStringLiteral("projectTagList"));
    m_collectionView->setAccessibleName(tr("Project tags"));
    // Each click adds or takes away one tag, with no modifier key needed.
    m_collectionView->setSelectionMode(QAbstractItemView::MultiSelection);
    m_collectionView->setUniformItemSizes(true);
    m_tagsModel = new ArrayTableModel(*m_tagsArrayController, m_collectionView);
    m_tagsModel->addColumn({tr("Tag"), [](const ManagedObject& tag, int role) {
                                return role == Qt::DisplayRole ? tag.value(QStringLiteral("name")) : QVariant();
                            }, {}, {}});
    m_collectionView->setModel(m_tagsModel);
    // Set after the model, because setModel gives the view a selection model of its own. With this
    // one, the view and m_tagsModel share a single selection.
    m_collectionView->setSelectionModel(m_tagsModel->selectionModel());
    // Sends the list's key presses through eventFilter, which picks out the deleting keys.
    m_collectionView->installEventFilter(this);
    m_archivedCountLabel = new QLabel(m_view);
    m_archivedCountLabel->setObjectName(QStringLiteral("archivedCountLabel"));
    m_toggleArchivedButton = new QPushButton(m_view);
    m_toggleArchivedButton->setObjectName(QStringLiteral("toggleArchivedButton"));
    auto* layout = new QVBoxLayout(m_view);
    layout->addWidget(m_collectionView, 1);
    layout->addWidget(m_archivedCountLabel);
    layout->addWidget(m_toggleArchivedButton);
    connect(m_toggleArchivedButton, &QPushButton::clicked, this, &ProjectTagFilterViewController::toggleArchived);

    m_tagsPopover = new Popover;
    m_tagsPopover->setObjectName(QStringLiteral("projectTagFilterPopover"));
    m_tagsPopover->setContentWidget(m_view);
}

// ---- The choice ----

QList<ListTag*> ProjectTagFilterViewController::getSelectedTags() const
{
    QList<ListTag*> tags;
    // The cast relies on the controller holding ListTag objects only, as the constructor's request
    // asks for.
    for (ManagedObject* object : m_tagsArrayController->selectedObjects())
        tags.append(static_cast<ListTag*>(object));
    return tags;
}

QSet<QString> ProjectTagFilterViewController::getSelectedTagNames() const
{
    QSet<QString> names;
    for (const ListTag* tag : getSelectedTags())
        names.insert(tag->name());
    return names;
}

void ProjectTagFilterViewController::setSelectedTags(const QList<ListTag*>& tags)
{
    // A tag made a moment ago is not arranged yet; only arranged tags can be chosen.
    if (std::any_of(tags.begin(), tags.end(), [this](ListTag* tag) { return m_tagsArrayController->indexOf(tag) < 0; }))
        m_tagsArrayController->fetch();
    m_tagsArrayController->setSelectedObjects(ArrayController::Objects(tags.begin(), tags.end()));
    // Updated before setTokens: an editingChanged from that call then finds an equal count in
    // controlTextDidChange and does not start updateTags again.
    m_tokenCount = int(tags.size());
    if (m_tokenField) {
        QStringList names;
        for (const ListTag* tag : tags)
            names.append(tag->name());
        const QStringList shown = m_tokenField->tokens();
        // Compared as sets, so tokens that differ from the tags only in their order stay where the
        // user put them.
        if (QSet<QString>(names.begin(), names.end()) != QSet<QString>(shown.begin(), shown.end()))
            m_tokenField->setTokens(names);
    }
    refreshUI();
    ListTag* archived = TagManager::sharedInstance().getListTagForName(kArchivedTagName, m_context);
    // Posted at each call, also when the choice stays the same; the value says whether the
    // archived tag is part of it.
    NotificationCenter::defaultCenter().post(kArchivedTagNotification, this, {{kArchivedKey, tags.contains(archived)}});
}

void ProjectTagFilterViewController::updateTags(const QStringList& tokenTexts)
{
    QList<ListTag*> tags;
    // Texts for which the lookup gives no tag fall out, as do repeats. If "home" has a tag and
    // "xyz" has none, these two tokens choose one tag, and setSelectedTags cuts the field back to
    // "home".
    for (const QString& text : tokenTexts)
        if (ListTag* tag = TagManager::sharedInstance().getListTagForName(text, m_context); tag && !tags.contains(tag))
            tags.append(tag);
    setSelectedTags(tags);
}

void ProjectTagFilterViewController::reset()
{
    // The empty choice also clears the token field and brings the archived button up to date.
    setSelectedTags({});
    m_tagsPopover->close();
}

void ProjectTagFilterViewController::selectionChanged()
{
    // Compared by tag, not by position: a tag made meanwhile moves the chosen ones down the list
    // without changing the choice.
    const QList<ListTag*> tags = getSelectedTags();
    if (tags == objectsOf(m_lastSelection))
        return;
    // Stored before the delegate is called, so a signal raised during its filtering with the same
    // tags ends at the test above.
    m_lastSelection = handlesTo(tags);
    if (m_delegate)
        m_delegate->filterAnyTags(tags);
}

void ProjectTagFilterViewController::toggleArchived()
{
    TagManager& tagManager = TagManager::sharedInstance();
    // Without an archived tag there is nothing to toggle, and the choice stays as it is.
    if (tagManager.existsListTagForName(kArchivedTagName, m_context)) {
        ListTag* archived = tagManager.getListTagForName(kArchivedTagName, m_context);
        // A copy of the choice is changed and set as a whole, so the other chosen tags stay chosen
        // when the archived one is added or removed.
        QList<ListTag*> tags = getSelectedTags();
        if (tags.contains(archived))
            tags.removeAll(archived);
        else
            tags.append(archived);
        setSelectedTags(tags);
    }
    Analytics::recordEvent(QStringLiteral("Toggle Archive Project"));
}

// ---- The popover ----

void ProjectTagFilterViewController::showTagFilterViewController(QWidget* sender)
{
    if (m_tagsPopover->isShown()) {
        m_tagsPopover->close();
    } else {
        // The list is brought up to date before it appears. The sender places the popover, so it
        // must not be null when the popover opens.
        reloadTags();
        m_tagsPopover->showRelativeTo(sender->rect(), sender, Qt::BottomEdge);
    }
    Analytics::recordEvent(QStringLiteral("Show Project Tag Filter"));
}

void ProjectTagFilterViewController::reloadTags()
{
    // Tags made since the last arrangement take their place in the list.
    m_tagsArrayController->rearrangeObjects();
    refreshUI();
}

void ProjectTagFilterViewController::refreshUI()
{
    TagManager& tagManager = TagManager::sharedInstance();
    // The context is tested first, so the tag manager is not asked without one.
    if (m_context && tagManager.existsListTagForName(kArchivedTagName, m_context)) {
        ListTag* archived = tagManager.getListTagForName(kArchivedTagName, m_context);
        const qsizetype count = archived->lists().size();
        m_archivedCountLabel->setText(count == 1 ? QStringLiteral("1 archived project")
                                                 : QStringLiteral("%1 archived project").arg(count));
        m_toggleArchivedButton->setEnabled(true);
        // The caption names what the next click does: while the archived tag is chosen, the button
        // offers to hide.
        m_toggleArchivedButton->setText(getSelectedTags().contains(archived) ? QStringLiteral("Hide archived")
                                                                             : QStringLiteral("Show archived"));
    } else {
        m_toggleArchivedButton->setText(QStringLiteral("Show archived"));
        m_toggleArchivedButton->setEnabled(false);
        m_archivedCountLabel->setText(QStringLiteral("0 archived projects"));
    }
}

// ---- Removing tags from every project ----

void ProjectTagFilterViewController::deleteSelectedTags()
{
    QList<ListTag*> chosen = getSelectedTags();
    if (chosen.isEmpty())
        return;
    // In the order the list shows them.
    std::sort(chosen.begin(), chosen.end(), [](const ListTag* a, const ListTag* b) {
        return QString::localeAwareCompare(a->name().toLower(), b->name().toLower()) < 0;
    });
    // Built in the order of chosen, because the callback gets a position in this list and uses it
    // on chosen.
    QList<TagRemovalQuestions::Tag> questions;
    for (const ListTag* tag : chosen)
        questions.append({tag->name(), tag->lists().size()});
    // The callback holds chosen by reference, so it has to run before this method returns. chosen
    // is a copy of the selection, so removing one tag does not shift the positions of the rest.
    if (!TagRemovalQuestions(m_alerts, QStringLiteral("Removing project tags"), QStringLiteral("project"))
             .ask(questions, [&chosen, this](int index) { deleteTag(chosen[index]); }))
        return; // "No to all": nothing further, not even the rearrangement
    m_tagsArrayController->rearrangeObjects();
    Analytics::recordEvent(QStringLiteral("Remove Tag"), {{QStringLiteral("Origin"), QStringLiteral("ProjectTagFilterViewController")}});
}

void ProjectTagFilterViewController::deleteTag(ListTag* tag)
{
    // Copied first, so the loop does not read the tag's name while its projects let go of it. A
    // tag that no project carries is left as it is.
    const QString name = tag->name();
    for (TODOList* project : tag->lists())
        TagManager::sharedInstance().removeTagName(name, project);
}

bool ProjectTagFilterViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_collectionView && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
            deleteSelectedTags();
            // The key counts as handled even when no tag was chosen, so the list view does not see
            // it.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---- The project list's tag field ----

void ProjectTagFilterViewController::setTokenField(TokenField* field)
{
    // The field is used at once, so it must not be null. Its completions, its token filter and its
    // change signal all lead back to this object.
    m_tokenField = field;
    field->setCompletionProvider([this](const QString& substring) { return completionsForSubstring(substring); });
    field->setTokenFilter([this](const QStringList& tokens, int) { return shouldAddObjects(tokens); });
    connect(field, &TokenField::editingChanged, this, &ProjectTagFilterViewController::controlTextDidChange);
}

void ProjectTagFilterViewController::controlTextDidChange()
{
    // Letters typed change nothing; a token completed or removed does.
    if (m_tokenField && m_tokenField->tokens().size() != m_tokenCount)
        updateTags(m_tokenField->tokens());
}

QStringList ProjectTagFilterViewController::completionsForSubstring(const QString& substring) const
{
    // Tags already chosen are not offered again.
    const QList<ListTag*> chosen = getSelectedTags();
    QStringList names;
    for (ListTag* tag : TagManager::sharedInstance().allListTagsInContext(m_context, substring))
        if (!chosen.contains(tag))
            names.append(tag->name());
    return lowerCaseSorted(names);
}

QStringList ProjectTagFilterViewController::shouldAddObjects(const QStringList& tokens) const
{
    const QSet<QString> chosen = getSelectedTagNames();
    QStringList accepted;
    // Trimming and lower case serve the comparison alone: with "home" chosen, " Home " is refused,
    // while " Work " is passed on as typed.
    for (const QString& token : tokens)
        if (!chosen.contains(token.trimmed().toLower()))
            accepted.append(token);
    return accepted;
}
