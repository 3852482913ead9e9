/*
 * Connects one project's tags with a token field, and with tag actions that reach beyond that
 * project. Names flow from the project into the field through reloadTagsForCurrentProject, and
 * back through refreshTokens when editing ends. From the start of editing to its end, m_editing
 * keeps store changes out of the field and the rest manager holds the project. Opening the token
 * menu records its token in m_showingMenuForTag; the menu's actions work on that name, so it must
 * be set before they are called.
 */
#include "ui/item/ProjectTagController.h"

#include "model/ListTag.h"
#include "model/TODOList.h"
#include "model/TagManager.h"
#include "platform/Analytics.h"
#include "platform/ObjectContext.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/AlertPresenter.h"
#include "platform/widgets/TokenField.h"
#include "sync/QXRestManager.h"
#include "ui/item/TagNames.h"
#include "ui/lists/ProjectArchive.h"

#include <QDesktopServices>
#include <QMenu>
#include <QRegularExpression>
#include <QUrl>

namespace {

QStringList sortedLowerCaseNames(const QList<ListTag*>& tags)
{
    QStringList names;
    for (const ListTag* tag : tags)
        names.append(tag->name());
    return lowerCaseSorted(names);
}

} // namespace

ProjectTagController::ProjectTagController(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
    // Made without a parent: a host takes it in through tokenWidget, and the destructor here
    // deletes it.
    m_tokenField = new TokenField;
    m_tokenField->setObjectName(QStringLiteral("projectTagField"));
    m_tokenField->setAccessibleName(QStringLiteral("Project tags"));
    m_tokenField->setCompletionProvider([this](const QString& substring) { return completions(substring); });
    m_tokenField->setTokenFilter([this](const QStringList& tokens, int) { return acceptedTokens(tokens); });

    m_menuForTags = new QMenu(m_tokenField);
    m_menuForTags->setObjectName(QStringLiteral("projectTagMenu"));
    m_menuForTags->addAction(QStringLiteral("Rename Tag for All Projects..."), this, &ProjectTagController::renameTagForAllProjects);
    m_menuForTags->addAction(QStringLiteral("Delete Tag from All Projects..."), this, &ProjectTagController::deleteTagForAllProjects);
    m_menuForTags->addAction(QStringLiteral("Show Projects with This Tag"), this, &ProjectTagController::filterByThisTag);
    m_menuForTags->addSeparator();
    // The quadrant is captured by value, so each entry keeps its own number, 1 to 4.
    for (int quadrant = 1; quadrant <= 4; ++quadrant)
        m_menuForTags->addAction(QStringLiteral("Email to Tag in Quadrant %1").arg(quadrant), this,
                                 [this, quadrant] { emailToTag(quadrant); });
    // One menu serves every token, so the token has to be noted before the menu is handed out.
    m_tokenField->setMenuProvider([this](const QString& token) {
        m_showingMenuForTag = token;
        return m_menuForTags.data();
    });

    connect(m_tokenField, &TokenField::editingBegan, this, &ProjectTagController::hold);
    connect(m_tokenField, &TokenField::editingChanged, this, &ProjectTagController::hold);
    connect(m_tokenField, &TokenField::editingEnded, this, &ProjectTagController::editingEnded);
    // The project's tags also change outside this field (the project list's menu archives and
    // unarchives): the field follows, or the next refreshTokens would put the old ones back.
    if (m_services.context)
        connect(m_services.context, &ObjectContext::objectsDidChange, this, &ProjectTagController::storeChanged);
    reloadTagsForCurrentProject();
}

ProjectTagController::~ProjectTagController()
{
    // The field is this controller's wherever a host shows it: a host that gives it back as it
    // goes (the new project's sheet) would otherwise leave it with no owner once this has gone.
    delete m_tokenField;
}

QWidget* ProjectTagController::tokenWidget() const
{
    return m_tokenField;
}

void ProjectTagController::setProject(TODOList* project)
{
    // Setting the same project again keeps the tokens in the field, including ones not stored yet.
    if (project == m_project.get())
        return;
    m_project = project;
    reloadTagsForCurrentProject();
}

void ProjectTagController::reloadTagsForCurrentProject()
{
    m_tokenField->setTokens(m_project ? m_project->getTagNames() : QStringList());
    // Without a project there is nothing to store tags in, so the field is empty and disabled.
    m_tokenField->setEnabled(m_project.get() != nullptr);
}

void ProjectTagController::showTags(const QStringList& names)
{
    // A later refreshTokens would store these names, since it reads whatever the field holds.
    m_tokenField->setTokens(names);
    m_tokenField->setEnabled(m_project.get() != nullptr);
}

void ProjectTagController::refreshTokens()
{
    if (!m_project)
        return;
    QStringList names = m_tokenField->tokens();
    // The first of equal names stays, so "home", "work", "home" is stored as "home", "work". The
    // comparison minds case: "Home" and "home" both pass this step.
    names.removeDuplicates();
    TagManager::sharedInstance().setTagNames(names, m_project);
}

void ProjectTagController::addTag(const QString& name)
{
    if (!m_project)
        return;
    TagManager::sharedInstance().addTagName(name, m_project);
    // addTagName works on the project alone; the reload brings the new name into the field.
    reloadTagsForCurrentProject();
}

QStringList ProjectTagController::completions(const QString& substring) const
{
    if (!m_services.context)
        return {};
    return sortedLowerCaseNames(TagManager::sharedInstance().allListTagsInContext(m_services.context, substring));
}

QStringList ProjectTagController::acceptedTokens(const QStringList& tokens)
{
    // The callback raises the alert for a refused name; what is returned is what the field may
    // keep.
    return validTagNames(tokens, [this](const QString& token) { showInvalidTagAlertForTagName(token); });
}

void ProjectTagController::showInvalidTagAlertForTagName(const QString& name)
{
    showInvalidTagNameAlert(*m_services.alerts, name, QStringLiteral("Please use just letters and numbers."));
}

void ProjectTagController::hold()
{
    // Runs at the start of editing and again at each change, so the hold follows the project the
    // field has at that moment. With no project the held list is empty.
    m_editing = true;
    QList<ManagedObject*> held;
    if (m_project)
        held.append(m_project);
    m_services.rest->setEditingObjects(held, kEditingComponent);
}

void ProjectTagController::editingEnded()
{
    // Cleared before refreshTokens, so that a store change caused by that write can reach the
    // field again.
    m_editing = false;
    QList<ManagedObject*> edited;
    if (m_project)
        edited.append(m_project);
    // The edit marking comes while the project is still held; the empty list under the same
    // component then ends the hold.
    m_services.rest->markAsEditedIfNeeded(edited);
    m_services.rest->setEditingObjects({}, kEditingComponent);
    refreshTokens();
}

void ProjectTagController::storeChanged(const ObjectChanges& changes)
{
    // A reload while the user types would replace the tokens in progress. Updates of other
    // projects do not concern the field.
    if (!m_editing && m_project && changes.updated.contains(m_project.get()))
        reloadTagsForCurrentProject();
}

ListTag* ProjectTagController::selectedTagStringToListTag()
{
    // Takes the token and clears it, so a menu choice is used once: a second call gives null until
    // a token is set again.
    const QString name = std::exchange(m_showingMenuForTag, QString());
    if (name.isEmpty() || !m_services.context)
        return nullptr;
    return TagManager::sharedInstance().getListTagForName(name, m_services.context);
}

void ProjectTagController::renameTagForAllProjects()
{
    m_tokenField->clearFocus();
    ListTag* tag = selectedTagStringToListTag();
    if (!tag)
        return;
    // Copied before the question, because the loop below takes the tag away from these projects
    // one by one.
    const QList<TODOList*> carriers = tag->lists();
    Alert alert;
    alert.message = QStringLiteral("Renaming tag '%1' will affect %2 project%3.")
                        .arg(tag->name())
                        .arg(carriers.size())
                        .arg(pluralSuffix(carriers.size()));
    alert.informativeText = QStringLiteral("If you want to proceed, enter the new desired tag, and press 'Rename'");
    alert.buttons = {QStringLiteral("Cancel"), QStringLiteral("Rename")};
    alert.accessoryText = tag->name();
    const AlertAnswer answer = m_services.alerts->ask(alert);
    // Only the second button, "Rename", goes on; after any other answer the projects stay as they
    // are.
    if (answer.button != AlertPresenter::kSecondButton)
        return;
    const QString renamed = answer.accessoryText.trimmed();
    // Checked ahead of the loop, so an invalid name changes no project.
    if (!TagManager::isValidTagName(renamed)) {
        showInvalidTagAlertForTagName(renamed);
        return;
    }
    // Kept apart from the tag, so the loop does not read the tag while removing it from its
    // projects.
    const QString old = tag->name();
    // No tag object is renamed here: each project loses the old name and gains the new one.
    for (TODOList* carrier : carriers) {
        TagManager::sharedInstance().removeTagName(old, carrier);
        TagManager::sharedInstance().addTagName(renamed, carrier);
        reloadTagsForCurrentProject();
    }
}

void ProjectTagController::deleteTagForAllProjects()
{
    m_tokenField->clearFocus();
    ListTag* tag = selectedTagStringToListTag();
    if (!tag)
        return;
    // Counted for the question alone. With no project carrying the tag, the informative text is
    // left out.
    const qsizetype carriers = tag->lists().size();
    Alert alert;
    alert.message = QStringLiteral("Do you want to remove tag '%1'?").arg(tag->name());
    if (carriers > 0)
        alert.informativeText = QStringLiteral("This operation will affect %1 project%2").arg(carriers).arg(pluralSuffix(carriers));
    alert.buttons = {QStringLiteral("Cancel"), QStringLiteral("Delete")};
    if (m_services.alerts->runModal(alert) != AlertPresenter::kSecondButton)
        return;
    TagManager::sharedInstance().deleteListTag(tag);
    reloadTagsForCurrentProject();
}

void ProjectTagController::filterByThisTag()
{
    if (ListTag* tag = selectedTagStringToListTag(); tag && m_services.filterProjectsByTags)
        m_services.filterProjectsByTags({tag});
}

bool ProjectTagController::validTagToEmail(const QString& name)
{
    static const QRegularExpression mailable(QStringLiteral("^[\\w\\-.]+$"));
    // A full match means the name can be mailed, and the result is negated: "next-step" gives
    // false, "two words" gives true. An empty name gives true as well, because the pattern wants
    // at least one character.
    return !mailable.match(name).hasMatch();
}

QString ProjectTagController::emailAddressForTag(const QString& name, int quadrant) const
{
    // For "home" in quadrant 2 the part before the domain is "p+tag-home-q2". The name goes in as
    // it is, which is why emailToTag tests it first.
    return QStringLiteral("p+tag-%1-q%2@%3").arg(name).arg(quadrant).arg(m_services.defaults->stringValue(kEmailInDomain));
}

void ProjectTagController::emailToTag(int quadrant)
{
    // Read without being cleared, unlike in selectedTagStringToListTag, so the token stays set
    // after this action.
    const QString name = m_showingMenuForTag;
    if (name.isEmpty())
        return;
    if (validTagToEmail(name)) {
        Alert alert;
        alert.message = QStringLiteral("Error: you cannot email this tag");
        alert.informativeText = QStringLiteral("Restrictions on tags to use this feature: lowercase letters, uppercase "
                                               "letters, numbers, dots (.) and dash (-)");
        alert.buttons = {QStringLiteral("Ok")};
        m_services.alerts->runModal(alert);
        return;
    }
    const QString address = emailAddressForTag(name, quadrant);
    // Asked only while the setting is true. "Yes, always" turns it off, and later choices go
    // straight to the mail link.
    if (m_services.defaults->boolValue(kShowEmailToTagDialog)) {
        Alert alert;
        alert.message = QStringLiteral("Do you want to send an email to tag '%1' on quadrant %2?").arg(name).arg(quadrant);
        alert.informativeText = QStringLiteral("When you send a message to this project tag, you will create an item in "
                                               "each project that has the tag. If you accept, you will send an email to %1 "
                                               "using your default email client. Do you want to proceed?")
                                    .arg(address);
        alert.buttons = {QStringLiteral("Yes"), QStringLiteral("Yes, always"), QStringLiteral("No")};
        const int answer = m_services.alerts->runModal(alert);
        // An answer of 0 counts as "No".
        if (answer == AlertPresenter::kThirdButton || answer == 0)
            return;
        if (answer == AlertPresenter::kSecondButton)
            m_services.defaults->setValue(kShowEmailToTagDialog, false);
    }
    const QUrl mail(QStringLiteral("mailto:") + address);
    if (m_services.openUrl)
        m_services.openUrl(mail);
    else
        QDesktopServices::openUrl(mail);
}

void ProjectTagController::archivedProject(TODOList* project)
{
    Alert alert;
    alert.message = QStringLiteral("Archive project?");
    alert.informativeText = QStringLiteral("Archiving a project hides it from view for you and all other project members. "
                                           "You can show archived projects with archive button or filtering by \"archived\" "
                                           "tag. Do you want to archive this project?");
    alert.buttons = {QStringLiteral("No"), QStringLiteral("Yes, always"), QStringLiteral("Yes")};
    // "Yes, always" stores the setting, after which the question is skipped.
    alert.neverAskAgain = Alert::NeverAskAgain{kArchivingWithoutAsking, AlertPresenter::kSecondButton};
    const int answer = m_services.alerts->runModal(alert);
    // Both kinds of yes archive. The project given need not be the one in the field, whose tags
    // are reloaded either way.
    if (answer == AlertPresenter::kSecondButton || answer == AlertPresenter::kThirdButton) {
        ProjectArchive::archiveProject(project);
        reloadTagsForCurrentProject();
    }
    Analytics::recordEvent(QStringLiteral("Archive Project"));
}

void ProjectTagController::unArchivedProject(TODOList* project)
{
    ProjectArchive::unarchiveProject(project);
    reloadTagsForCurrentProject();
    Analytics::recordEvent(QStringLiteral("Unarchive Project"));
}
