#pragma once

#include "platform/ObjectHandle.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <QWidget>

class ArrayController;
class ArrayTableModel;
class ManagedObject;
class ObjectContext;
class QLabel;
class TODOItem;
class TODOList;
class TokenCollectionView;

// The tag picker: every tag of one kind as tokens to tick, for the selected items (item tags) or
// for one project (project tags). Each tick or untick is told to the host at once (drawTags) so
// that its tag field shows it; the ticked set is written to the items or the project when the
// picker is hidden. Tags of the items or the project that the picker does not offer (those used
// only by items that are not open, or by projects that are not active) are kept when it writes.
class TagSelectionViewController : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kItemHeading = QStringLiteral("ITEM TAG SELECTION");
    static inline const QString kProjectHeading = QStringLiteral("PROJECT TAG SELECTION");

    explicit TagSelectionViewController(ObjectContext* context, QWidget* parent = nullptr);
    ~TagSelectionViewController() override;

    // Item mode for the items (the selected objects of a host's list), project mode for a project;
    // no items, or no project, leave the picker idle. A change while the picker shows writes the
    // ticks to what it showed before, and ticks the tags of what it shows now.
    void setRepresentedObject(const QList<TODOItem*>& items);
    void setRepresentedObject(TODOList* project);

    bool isItemMode() const { return !liveItems().isEmpty(); }
    bool isProjectMode() const { return liveProject() != nullptr; }

    // Fetches the tags anew and ticks those of the items or the project.
    void reloadTags();
    // Writes the ticked tags to the items or the project.
    void sendTags();
    QStringList tagNamesOfSelectedObjects() const;
    // Completions for a tag field: tags of the picker's kind that begin with the text.
    QStringList completions(const QString& substring) const;

    ArrayController& tagsArrayController() const { return *m_tags; }
    TokenCollectionView* collectionView() const { return m_collectionView; }
    QLabel* sectionTitle() const { return m_sectionTitle; }

Q_SIGNALS:
    // The ticked tag names, at every change.
    void drawTags(const QStringList& names);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QList<TODOItem*> liveItems() const;
    TODOList* liveProject() const;
    // Writes what was ticked for the items or the project shown so far; reloads for the new ones.
    void representedObjectWillChange();
    void representedObjectDidChange();
    QSet<QString> offeredNames() const;

    ObjectContext* m_context;
    // Kept by handle: the items or the project may go while the picker waits for its next showing.
    QList<ObjectHandle<TODOItem>> m_items;
    ObjectHandle<TODOList> m_list;
    ArrayController* m_tags = nullptr;
    ArrayTableModel* m_model = nullptr;
    TokenCollectionView* m_collectionView = nullptr;
    QLabel* m_sectionTitle = nullptr;
    QMetaObject::Connection m_selectionConnection;
};
