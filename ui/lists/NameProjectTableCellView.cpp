/*
 * Paints a project's name and tag tokens into a rectangle its caller supplies, and runs the
 * in-place edit of the name. The layout hangs on m_showTags: nameRect and tokenRect read it, so it
 * is refreshed through setShowTags when the project, its tags or the hiding setting change, and
 * needsDisplay then asks for a repaint. An edit starts in createEditor, takes the editing hold
 * through hold, and finishes in endEditing, which Escape reaches with the old name kept and
 * TypingEnd with the new one.
 */
#include "ui/lists/NameProjectTableCellView.h"

#include "model/TODOList.h"
#include "platform/ObjectContext.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/TypingEnd.h"
#include "sync/QXRestManager.h"
#include "ui/main/FTextField.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// The name takes this share of the width, leaving room at the right edge.
constexpr float kNameWidth = 0.975f;
// With the padding on both sides, a tag 30 pixels wide makes a token of 40, and the next token
// starts 44 pixels further on.
constexpr int kTokenGap = 4;
constexpr int kTokenPadding = 5;

// Return ends an edit in every line edit; Escape ends it here too, keeping the old name.
class NameEditorKeys : public QObject
{
public:
    // The parent is the line edit being watched, so the filter and its callback go when the editor
    // goes.
    NameEditorKeys(QObject* parent, std::function<void()> cancel) : QObject(parent), m_cancel(std::move(cancel)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            m_cancel();
            // True swallows the key press, so the line edit does not handle this Escape as well.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_cancel;
};

} // namespace

NameProjectTableCellView::NameProjectTableCellView(Services services, QObject* parent)
    : QObject(parent), m_services(services)
{
    connect(m_services.defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == kHidingProjectTags)
            setShowTags(isShowingTags());
    });
}

void NameProjectTableCellView::setProject(TODOList* project)
{
    // Without this a reused cell would go on hearing the previous project's context, or hear the
    // same one twice. On the first call there is no connection yet and nothing happens.
    disconnect(m_contextConnection);
    m_project = project;
    if (m_project && m_project->context())
        m_contextConnection = connect(m_project->context(), &ObjectContext::objectsDidChange, this,
                                      &NameProjectTableCellView::objectsDidChange);
    setShowTags(isShowingTags());
}

void NameProjectTableCellView::objectsDidChange(const ObjectChanges& changes)
{
    // Only a change of the tags can alter the layout; other changes to the project cause no
    // repaint from here.
    if (m_project && changes.updated.contains(m_project)
        && m_project->changedValuesForCurrentEvent().contains(QStringLiteral("tags")))
        setShowTags(isShowingTags());
}

bool NameProjectTableCellView::isShowingTags() const
{
    // The setting wins over the project's own tags.
    if (m_services.defaults->boolValue(kHidingProjectTags))
        return false;
    return m_project && !m_project->tags().isEmpty();
}

void NameProjectTableCellView::setShowTags(bool showTags)
{
    // Emits even when the value stays the same: going from two tags to three leaves it true, yet
    // the tokens must be drawn again.
    m_showTags = showTags;
    Q_EMIT needsDisplay();
}

void NameProjectTableCellView::setNameColor(const QColor& color)
{
    if (color == m_nameColor)
        return;
    m_nameColor = color;
    Q_EMIT needsDisplay();
}

QRect NameProjectTableCellView::nameRect(const QRect& cell) const
{
    const double h = cell.height();
    // Fractions are cut off. In a cell 200 wide and 64 high with tags, the name is 195 wide,
    // starts 3 below the top and is 41 high, and the tokens start at 48 and are 12 high.
    const int width = int(kNameWidth * float(cell.width()));
    // Measured from the top: with tags the name sits over them, 5 % of the height apart.
    if (m_showTags)
        return QRect(cell.left(), cell.top() + int(0.05 * h), width, int(0.65 * h));
    return QRect(cell.left(), cell.top() + int(0.05 * h), width, int(0.9 * h));
}

QRect NameProjectTableCellView::tokenRect(const QRect& cell) const
{
    if (!m_showTags)
        return QRect();
    const double h = cell.height();
    return QRect(cell.left(), cell.top() + int(0.75 * h), int(kNameWidth * float(cell.width())), int(0.2 * h));
}

void NameProjectTableCellView::paint(QPainter& painter, const QRect& cell) const
{
    if (!m_project)
        return;
    // The pen, font and render hint change below, and the caller's painter must get its own back.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect name = nameRect(cell);
    painter.setPen(m_nameColor);
    painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(m_project->name(), Qt::ElideRight, name.width()));
    if (m_showTags) {
        const QRect tokens = tokenRect(cell);
        QFont small = painter.font();
        // The floor of 8 keeps the size positive in very low cells, as a font's pixel size must
        // be.
        small.setPixelSize(qMax(8, tokens.height() - 4));
        painter.setFont(small);
        int x = tokens.left();
        for (const QString& tag : m_project->getTagNames()) {
            const int width = painter.fontMetrics().horizontalAdvance(tag) + 2 * kTokenPadding;
            // The first tag that does not fit ends the row, so a shorter one after it is not drawn
            // either and the shown tags are always the leading ones.
            if (x + width > tokens.right())
                break;
            const QRect chip(x, tokens.top(), width, tokens.height());
            QPainterPath shape;
            shape.addRoundedRect(chip, tokens.height() / 2.0, tokens.height() / 2.0);
            painter.fillPath(shape, QColor(220, 230, 242));
            painter.setPen(QColor(40, 60, 90));
            painter.drawText(chip, Qt::AlignCenter, tag);
            x += width + kTokenGap;
        }
    }
    painter.restore();
}

FTextField* NameProjectTableCellView::createEditor(QWidget* parent, const QRect& cell)
{
    // The pointer clears itself when an editor is destroyed, so this deletes only one that is
    // still there.
    delete m_editor;
    auto* editor = new FTextField(parent);
    editor->setObjectName(QStringLiteral("projectNameEditor"));
    editor->setAccessibleName(QStringLiteral("Project name"));
    editor->setGeometry(nameRect(cell));
    editor->setText(m_project ? m_project->name() : QString());
    editor->selectAll();
    editor->installEventFilter(new NameEditorKeys(editor, [this] { endEditing(false); }));
    connect(editor, &FTextField::tryToGetFocus, this, [this, editor](bool gotFocus) {
        // The editor draws a white background while it has the focus.
        editor->setStyleSheet(QStringLiteral("QLineEdit { background: white; }"));
        if (gotFocus)
            hold();
    });
    // textEdited reports the user's typing but not setText, so filling in the name above takes no
    // hold.
    connect(editor, &QLineEdit::textEdited, this, &NameProjectTableCellView::hold);
    connect(new TypingEnd(*editor), &TypingEnd::ended, this, [this] { endEditing(true); });
    m_editor = editor;
    // hold and endEditing return at once while this is false, so it has to be set before the
    // editor is shown and can get the focus.
    m_editing = true;
    editor->show();
    return editor;
}

void NameProjectTableCellView::hold()
{
    // A focus signal that arrives after the edit has ended must not take the hold again, since
    // nothing would release it.
    if (!m_editing)
        return;
    QList<ManagedObject*> held;
    if (m_project)
        held.append(m_project);
    m_services.rest->setEditingObjects(held, kEditingComponent);
}

void NameProjectTableCellView::endEditing(bool keep)
{
    if (!m_editing || !m_editor)
        return;
    // Cleared first, because moving the focus or hiding the editor can report the end of typing
    // again. That second call now returns above; otherwise, after Escape, it would write the very
    // text that was to be dropped.
    m_editing = false;
    FTextField* editor = m_editor;
    editor->setStyleSheet(QString());
    if (m_project) {
        if (keep && editor->text() != m_project->name())
            m_project->setName(editor->text());
        m_services.rest->markAsEditedIfNeeded({m_project});
    }
    // Released only after the name is written and marked, so that no merge comes between. The
    // component name must be the one hold used.
    m_services.rest->setEditingObjects({}, kEditingComponent);
    // The list takes the focus back before the editor goes, so that it never falls to a neighbour.
    Q_EMIT editingEnded();
    editor->hide();
    // Escape arrives here from inside the editor's own event delivery, so deleting it at once
    // would destroy an object still in use.
    editor->deleteLater();
}
