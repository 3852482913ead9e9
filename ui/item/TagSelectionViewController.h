#pragma once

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

    // Item mode for the items (the selected objects of a host's list), project mode for a project.
    void setRepresentedObject(const QList<TODOItem*>& items);
    void setRepresentedObject(ArrayController& selection);
    void setRepresentedObject(TODOList* project);

    bool isItemMode() const { return !m_items.isEmpty(); }
    bool isProjectMode() const { return m_list != nullptr; }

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
    QSet<QString> offeredNames() const;

    ObjectContext* m_context;
    QList<TODOItem*> m_items;
    TODOList* m_list = nullptr;
    ArrayController* m_tags = nullptr;
    ArrayTableModel* m_model = nullptr;
    TokenCollectionView* m_collectionView = nullptr;
    QLabel* m_sectionTitle = nullptr;
    QMetaObject::Connection m_selectionConnection;
};
