#pragma once

#include "platform/widgets/EditedRowTableView.h"
#include "ui/lists/ItemTableColumns.h"
#include "ui/main/QuadrantsView.h"

#include <QImage>
#include <QPointer>

#include <optional>

class ArrayController;
class ArrayTableModel;
class ColorWell;
class ItemCustomCell;
class ItemStateCell;
class QMenu;
class QPushButton;
class QToolButton;
class QuadrantTables;
class QuadrantTitleTextField;
class TODOItem;
class TODOList;

// One quadrant of the selected project: a table of the quadrant's items (the arranged objects of its
// item list, in the shared order), each row drawn by the item cell with the completion check box
// beside it, under the quadrant's title field and colour well and above its summary line. The user
// edits item titles and the quadrant title in place (what is edited is held out of merges
// meanwhile), moves across the four quadrants with the arrow keys, changes the quadrant's colour,
// copies its e-mail-in address and turns a screen capture into an item. Requests that belong to the
// window's item commands (adding, completing, trashing, stars, pictures, assignees, links) go out
// through QuadrantsView::itemRequested.
class QuadrantView : public EditedRowTableView
{
    Q_OBJECT
public:
    static constexpr int kNameAndDescriptionColumn = ItemTableColumns::kTitle;
    static constexpr int kStateColumn = ItemTableColumns::kState;
    static const QString kScreenshotIcon;
    static const QString kFileIcon; // items of chosen files
    // Names under which edits are held out of merges: the project while its quadrant title or a row
    // is edited, the items while a row is edited.
    static const QString kTitleEditComponent; // "textFieldQuadrantView"
    static const QString kRowEditComponent;   // "textFieldItemCustomCell"
    // How many projects' arrangements of this quadrant are kept for their next selection.
    static constexpr qsizetype kKeptProjects = 16;

    QuadrantView(QuadrantTables& tables, int quadrant, QWidget* parent = nullptr);
    ~QuadrantView() override;

    using QTableView::edit;

    int quadrant() const { return m_quadrant; }
    ArrayController& itemsArrayController() const { return *m_items; }
    ArrayTableModel& itemsModel() const { return *m_model; }
    ItemCustomCell& itemCell() const { return *m_cell; }
    // The quadrant's area: the title field and colour well, this table and the summary line.
    QWidget* area() const { return m_area; }
    QuadrantTitleTextField* nameTextField() const { return m_nameTextField; }
    ColorWell* colorWell() const { return m_colorWell; }
    QPushButton* messageButton() const { return m_messageButton; }
    QMenu* quadrantMenu() const { return m_menu; }
    QMenu* assignMenu() const { return m_assignMenu; }
    // The summary line is shown anew at the next turn of the event loop (once for a burst of calls).
    void summaryNeeded();

    // The window's selected project.
    TODOList* project() const;

    // Makes this quadrant the active one (the others lose their selection).
    void drawAsActive();
    // The active quadrant's title is bold.
    void showVisualHint(bool active);
    // Shows the project's title and colour of this quadrant; grey while no project is selected.
    void showProjectLook();

    // Opens the title of the clicked row, or of the selected row, for editing with its text selected.
    void editTitle();
    void editTitleForSelectedItem();
    // The tooltip at a point of the rows: the assignee's membership over the avatar, else whether
    // the item's changes are on the server.
    QString toolTipAt(const QPoint& viewportPoint) const;

    // A new item in this quadrant from outside content (a screen capture, a chosen file), made as
    // every dropped item is (QuadrantDropTarget). Nothing without a selected project.
    TODOItem* addItemWithTitle(const QString& title, const QString& icon = {}, const QString& url = {},
                               const QString& notes = {});
    // Lets the user draw an area of the screen; its picture becomes an item of this quadrant.
    void captureSelectionFromScreen();
    // Lets the user choose files; each becomes an item of this quadrant linked to it (and, for
    // teams, is uploaded as the item's file).
    void uploadFiles();
    void displayCaptureData(const QList<QImage>& images);
    // "p+" + the user's hash + the project's id + the quadrant number + "@" + the e-mail-in domain;
    // nothing without a user hash or a project.
    std::optional<QString> secretEmailAddress() const;
    // Copies that address to the clipboard and says so in the status bar.
    void getSecretEmailAddressForQuadrant();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    // A change in the store (another field of the item, a repaint) never overwrites a title being
    // typed: the row being edited repaints its state column only.
    int editedRow() const override;
    int columnRepaintedWhileEditing() const override { return kStateColumn; }
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildArea();
    void buildMenu();
    // The arrow keys that leave this quadrant; false for every other key.
    bool moveAcrossQuadrants(const QKeyEvent& event);
    void showDoubleClickMenu(const QPoint& globalPosition);
    void forwardCellRequest(QuadrantsView::ItemRequest request, const QString& event);
    void showSummary();
    void showMessageHover(bool hovered);
    bool isFetchingItems() const;
    // The editing hold: while a row is opened, typed into, and when its editing ends.
    void holdForRowEditor();
    void holdWhileTyping(bool editingRow);
    void releaseAfterEditing();
    // A reset or a removal of the rows deletes the row editor without closing it: the typing ends,
    // not by Return, once the rows have settled (a reset has made what was typed the item's first).
    void rowEditorDropped();
    void titleEdited();
    void titleEditingFinished();
    void titleEditingCancelled();
    // Drops land between rows: above the row under the upper half of a row, below it under the
    // lower half, after the last row below the rows.
    int dropRowAt(const QPointF& viewportPoint) const;
    // Accepts a drag over the table where it may land, and shows where.
    void answerDrag(QDragMoveEvent& event);
    void showDropRow(int row);

    QuadrantTables& m_tables;
    const int m_quadrant;
    ArrayController* m_items;
    ArrayTableModel* m_model;
    ItemCustomCell* m_cell;
    ItemStateCell* m_stateCell;
    QWidget* m_area = nullptr;
    QWidget* m_header = nullptr;
    QuadrantTitleTextField* m_nameTextField = nullptr;
    ColorWell* m_colorWell = nullptr;
    QToolButton* m_addButton = nullptr;
    QPushButton* m_messageButton = nullptr;
    QMenu* m_menu = nullptr;
    QMenu* m_assignMenu = nullptr; // rebuilt for the selected item each time it opens
    QAction* m_screenshotAction = nullptr;
    int m_clickedRow = -1;
    int m_dropRow = -1; // where a drag over the table would land; -1 while none
    QPointer<QWidget> m_rowEditor;
    QMetaObject::Connection m_rowEditorGone;
    QPersistentModelIndex m_editedIndex;
    bool m_summaryPending = false;
    QColor m_shownColor;
    QColor m_shownTint;
};
