#pragma once

#include "model/TODOList.h"
#include "platform/ObjectHandle.h"
#include "ui/main/FTextField.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

class QPainter;
class QWidget;
class QXRestManager;
class TODOList;
class UserDefaults;
struct ObjectChanges;

// The second cell of a project list row: the project's name, editable in place, over a row of its
// tags as tokens. The tags show unless the project has none or the setting `kHidingProjectTags`
// hides them in every cell; either change lays the cell out anew at once. While the name is being
// edited the project sits in the sync client's editing hold, so that no merge overwrites it; when
// editing ends the new name is written, the project is marked for upload when that changed
// anything, and the hold is released.
class NameProjectTableCellView : public QObject
{
    Q_OBJECT
public:
    static inline const QString kHidingProjectTags = QStringLiteral("kHidingProjectTags");
    static inline const QString kEditingComponent = QStringLiteral("textFieldProjectTextFieldCell");

    struct Services
    {
        UserDefaults* defaults = nullptr;
        QXRestManager* rest = nullptr; // the editing hold and edit marking
    };

    explicit NameProjectTableCellView(Services services, QObject* parent = nullptr);

    TODOList* project() const { return m_project.get(); }
    void setProject(TODOList* project);
    // Whether the cell should show tags now: the project has some and they are not hidden.
    bool isShowingTags() const;
    bool showTags() const { return m_showTags; }
    void setShowTags(bool showTags);
    // Red while the name holds the search text, black otherwise (the project list decides).
    void setNameColor(const QColor& color);
    QColor nameColor() const { return m_nameColor; }

    // Where the name and the tags go in a cell.
    QRect nameRect(const QRect& cell) const;
    QRect tokenRect(const QRect& cell) const;
    void paint(QPainter& painter, const QRect& cell) const;

    // An editor for the name, placed over the name in a cell of `parent`; it ends itself when the
    // user presses Return or Escape (which keeps the old name) or leaves it.
    FTextField* createEditor(QWidget* parent, const QRect& cell);
    FTextField* editor() const { return m_editor; }

Q_SIGNALS:
    // The cell's layout or look changed: the list repaints the row.
    void needsDisplay();
    // Editing ended: the list takes the keyboard focus back.
    void editingEnded();

private:
    void objectsDidChange(const ObjectChanges& changes);
    void hold();
    void endEditing(bool keep);

    Services m_services;
    ObjectHandle<TODOList> m_project;
    bool m_showTags = false;
    QColor m_nameColor = Qt::black;
    QPointer<FTextField> m_editor;
    bool m_editing = false;
    QMetaObject::Connection m_contextConnection;
};
