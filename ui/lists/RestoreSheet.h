#pragma once

#include <QDialog>

class QListView;
class RestoreChecklistModel;

// What the restore sheets of deleted items and of deleted projects share: a checklist of
// candidates, where a click or Space marks or unmarks a row and no row stays selected, above the
// "Clear", "Cancel" and "Restore" buttons (Restore the default). The sheets differ only in what they
// list and what the buttons do. However a sheet ends (Escape too), it forgets its candidates and
// the window below comes back to the front.
class RestoreSheet : public QDialog
{
    Q_OBJECT
public:
    // The sheet's widgets are named after `name` ("undeleteItems" gives "undeleteItemsSheet",
    // "undeleteItemsTable", "undeleteItemsClear"...); the list is read out as `listName`.
    RestoreSheet(const QString& name, const QString& listName, QWidget* parent);

    virtual void clearUndeleteCandidates() = 0;
    virtual void undeleteAndClose() = 0;
    virtual void clearAll() = 0;
    // Ends the sheet and forgets the candidates.
    virtual void closeSheet() = 0;

    bool isLoaded() const { return m_loaded; }
    QListView* tableView() const { return m_tableView; }
    RestoreChecklistModel* checklist() const { return m_checklist; }

protected:
    // New rows, none marked; the sheet counts as loaded with them.
    void showCandidates(const QStringList& texts);
    void forgetCandidates();

private:
    void rowClicked(int row);
    void sheetEnded();

    bool m_loaded = false;
    RestoreChecklistModel* m_checklist = nullptr;
    QListView* m_tableView = nullptr;
};
