#pragma once

#include "platform/ObjectHandle.h"
#include "ui/lists/ProjectTagFilter.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

class AlertPresenter;
class ArrayController;
class ArrayTableModel;
class ListTag;
class ObjectContext;
class Popover;
class QLabel;
class QListView;
class QPushButton;
class QWidget;
class TokenField;

// Receives every change of the chosen project tags (the main window refilters the project list and
// the master list).
class ProjectTagFilterDelegate
{
public:
    virtual ~ProjectTagFilterDelegate() = default;
    virtual void filterAnyTags(const QList<ListTag*>& tags) = 0;
};

// The project list narrowed to projects that carry any of a chosen set of project tags; "archived"
// is one of them, so showing archived projects is the same mechanism. It serves the project list's
// tag field (completion, accepted tokens, the choice following the tokens), shows a popover with
// the list of project tags, the count of archived projects and a show/hide-archived button, removes
// project tags from every project on request, and tells its delegate of every change of the choice.
class ProjectTagFilterViewController : public QObject, public ProjectTagFilter
{
    Q_OBJECT
public:
    static const QString kArchivedTagNotification; // "ARCHIVED_TAG_NOTIFICATION"
    static const QString kArchivedKey;             // the notice's flag: "archived" is chosen
    static const QString kArchivedTagName;         // "archived"

    ProjectTagFilterViewController(ObjectContext* context, AlertPresenter& alerts, QObject* parent = nullptr);
    ~ProjectTagFilterViewController() override;

    void setDelegate(ProjectTagFilterDelegate* delegate) { m_delegate = delegate; }
    // The project list's tag field; the choice follows its tokens from now on.
    void setTokenField(TokenField* field) override;

    QList<ListTag*> getSelectedTags() const override;
    QSet<QString> getSelectedTagNames() const override;
    void setSelectedTags(const QList<ListTag*>& tags) override;
    // The project tags named by the texts, made when missing, chosen in that order.
    void updateTags(const QStringList& tokenTexts) override;
    void reset() override;
    void toggleArchived() override;
    void showTagFilterViewController(QWidget* sender) override;
    void reloadTags();
    void deleteSelectedTags();
    void deleteTag(ListTag* tag);

    QStringList completionsForSubstring(const QString& substring) const;
    QStringList shouldAddObjects(const QStringList& tokens) const;

    ArrayController* tagsArrayController() const { return m_tagsArrayController; }
    Popover* tagsPopover() const { return m_tagsPopover; }
    QWidget* view() const { return m_view; }
    QListView* collectionView() const { return m_collectionView; }
    QLabel* archivedCountLabel() const { return m_archivedCountLabel; }
    QPushButton* toggleArchivedButton() const { return m_toggleArchivedButton; }
    int tokenCount() const { return m_tokenCount; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildView();
    void selectionChanged();
    void refreshUI();
    void controlTextDidChange();

    QPointer<ObjectContext> m_context;
    AlertPresenter& m_alerts;
    ProjectTagFilterDelegate* m_delegate = nullptr;
    ArrayController* m_tagsArrayController = nullptr;
    ArrayTableModel* m_tagsModel = nullptr;
    QPointer<Popover> m_tagsPopover;
    QWidget* m_view = nullptr;
    QListView* m_collectionView = nullptr;
    QLabel* m_archivedCountLabel = nullptr;
    QPushButton* m_toggleArchivedButton = nullptr;
    QPointer<TokenField> m_tokenField;
    QList<ObjectHandle<ListTag>> m_lastSelection; // the choice last reported to the delegate
    int m_tokenCount = 0;
};
