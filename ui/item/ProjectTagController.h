#pragma once

#include "model/TODOList.h"
#include "platform/ObjectHandle.h"
#include "platform/widgets/TokenField.h"
#include "ui/lists/ProjectTagEditor.h"

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class AlertPresenter;
class ListTag;
class ObjectContext;
struct ObjectChanges;
class QXRestManager;
class TODOList;
class UserDefaults;

// The controller of one project's tag field (in the project inspector and the new-project sheet):
// it shows the project's tags as tokens, takes typed tags when editing ends (a name must be ASCII;
// others are refused with an alert), completes from the tags of active projects, and offers on
// every token a menu that acts on that tag across all projects: rename it, delete it, filter the
// project list by it, or send an e-mail to it (an item in each project with the tag, in the
// quadrant the menu entry ends with). It also archives and unarchives the project.
class ProjectTagController : public QObject, public ProjectTagEditor
{
    Q_OBJECT
public:
    static inline const QString kEditingComponent = QStringLiteral("tokenFieldProjectTagController");
    static inline const QString kArchivingWithoutAsking = QStringLiteral("ARCHIVING_PROJECT_WITHOUT_ASKING");
    static inline const QString kShowEmailToTagDialog = QStringLiteral("kShowEmailToTagDialog");
    // The domain of the e-mail-in addresses.
    static inline const QString kEmailInDomain = QStringLiteral("kEmailInDomain");

    struct Services
    {
        ObjectContext* context = nullptr; // the main window's: tags are looked up and made there
        QXRestManager* rest = nullptr;     // the editing hold and edit marking
        AlertPresenter* alerts = nullptr;
        UserDefaults* defaults = nullptr;
        // The main window's project tag filter: shows the projects with these tags.
        std::function<void(const QList<ListTag*>&)> filterProjectsByTags;
        // Hands a mailto: link to the desktop's mail program (QDesktopServices when not set).
        std::function<void(const QUrl&)> openUrl;
    };

    explicit ProjectTagController(Services services, QObject* parent = nullptr);
    ~ProjectTagController() override;

    // ---- ProjectTagEditor ----
    QWidget* tokenWidget() const override;
    void setProject(TODOList* project) override;
    void refreshTokens() override;

    TokenField* tokenField() const { return m_tokenField; }
    TODOList* project() const { return m_project.get(); }
    void reloadTagsForCurrentProject() override;
    // Shows these names (the tag picker's ticks) without changing the project.
    void showTags(const QStringList& names) override;
    void addTag(const QString& name);

    // ---- The token menu ----
    QMenu* menuForTags() const { return m_menuForTags; }
    // The token whose menu was opened last.
    QString showingMenuForTag() const { return m_showingMenuForTag; }
    void setShowingMenuForTag(const QString& tagName) { m_showingMenuForTag = tagName; }
    void renameTagForAllProjects();
    void deleteTagForAllProjects();
    void filterByThisTag();
    // `quadrant` as the user counts them, 1 to 4.
    void emailToTag(int quadrant);
    // Whether the name cannot be e-mailed: it holds more than letters, digits, "_", "." and "-".
    static bool validTagToEmail(const QString& name);
    QString emailAddressForTag(const QString& name, int quadrant) const;

    // ---- Archive ----
    void archivedProject(TODOList* project) override;
    void unArchivedProject(TODOList* project) override;

private:
    QStringList completions(const QString& substring) const;
    QStringList acceptedTokens(const QStringList& tokens);
    void showInvalidTagAlertForTagName(const QString& name);
    ListTag* selectedTagStringToListTag();
    void hold();
    void editingEnded();
    void storeChanged(const ObjectChanges& changes);

    Services m_services;
    QPointer<TokenField> m_tokenField;
    QPointer<QMenu> m_menuForTags;
    ObjectHandle<TODOList> m_project;
    QString m_showingMenuForTag;
    // While the user types in the field, what the store says of the project waits.
    bool m_editing = false;
};
