/*
 * Gives screen readers names, values and actions for controls that draw themselves, and names for
 * menus. Qt asks controlsFactory for a widget's interface, and the factory wraps round buttons and
 * the two label classes in adapters that read the widget's current text or progress on each query.
 * Menus take another path: an event filter on the application names a menu as it is shown. install
 * sets up both and needs the QApplication to exist already.
 */
#include "ui/main/AccessibleControls.h"

#include "ui/main/CircleButton.h"
#include "ui/main/ElidingLabel.h"
#include "ui/main/ProgressCircleLineButton.h"
#include "ui/main/WrappingLabel.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QMenu>

#include <cmath>

namespace {

// A round button: pressed like any button, with its title or its progress as value.
class CircleButtonAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    // The role is fixed here by the button's class: a progress button is announced as a progress
    // bar, any other as a plain button.
    explicit CircleButtonAccessible(CircleButton* button)
        : QAccessibleWidget(button, qobject_cast<ProgressCircleLineButton*>(button) ? QAccessible::ProgressBar : QAccessible::Button)
    {
    }

    CircleButton* button() const { return static_cast<CircleButton*>(widget()); }
    const ProgressCircleLineButton* progressButton() const { return qobject_cast<const ProgressCircleLineButton*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The class carries the value interface for every button but offers it for progress
        // buttons only; a plain button would otherwise be read as 0 out of 100.
        if (type == QAccessible::ValueInterface && progressButton())
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Name && button()->accessibleName().isEmpty())
            return button()->text();
        if (type == QAccessible::Value) {
            // A progress of 0.426 is read as "43 %".
            if (const ProgressCircleLineButton* progress = progressButton())
                return QStringLiteral("%1 %").arg(std::lround(progress->progress() * 100));
            return button()->text();
        }
        return QAccessibleWidget::text(type);
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString& action) override
    {
        // click() runs the same handlers as a mouse click and does nothing on a disabled button.
        if (action == pressAction())
            button()->click();
        else
            QAccessibleWidget::doAction(action);
    }

    QVariant currentValue() const override { return progressButton() ? progressButton()->progress() * 100 : 0.0; }
    void setCurrentValue(const QVariant&) override {} // changed through the button's popover
    QVariant maximumValue() const override { return 100.0; }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return 1.0; }
};

// The status text: named by its name, its changing text read as its value.
class StatusTextAccessible : public QAccessibleWidget
{
public:
    explicit StatusTextAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text type) const override
    {
        // The whole text, also while the label shows it shortened.
        const QString shown = static_cast<QLabel*>(widget())->text();
        if (type == QAccessible::Value || (type == QAccessible::Description && widget()->accessibleDescription().isEmpty()))
            return shown;
        if (type == QAccessible::Name && widget()->accessibleName().isEmpty())
            return shown;
        return QAccessibleWidget::text(type);
    }
};

// Qt calls this with the widget's class name and then with those of its base classes, so a
// ProgressCircleLineButton arrives here as "CircleButton". A null result lets Qt go on to its
// other factories and the next base class.
QAccessibleInterface* controlsFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("CircleButton"))
        if (auto* button = qobject_cast<CircleButton*>(object))
            return new CircleButtonAccessible(button);
    if (className == QLatin1String("WrappingLabel"))
        if (auto* label = qobject_cast<WrappingLabel*>(object))
            return new StatusTextAccessible(label);
    if (className == QLatin1String("ElidingLabel"))
        if (auto* label = qobject_cast<ElidingLabel*>(object))
            return new StatusTextAccessible(label);
    return nullptr;
}

// A menu is named by its title when it shows (screen readers read a menu's window title, which a
// submenu popped up on its own lacks); one without a title, popped up by a button or a view, is
// named after it.
class MenuNamer : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sees the events of the whole application, so the cheap test comes first;
        // false lets each event go on to its receiver.
        if (event->type() != QEvent::Show)
            return false;
        auto* menu = qobject_cast<QMenu*>(watched);
        if (!menu || !menu->accessibleName().isEmpty())
            return false;
        // "&File" becomes "File", as the shortcut mark is not part of the spoken name. The name
        // then stays, even if the title changes later.
        if (!menu->title().isEmpty())
            menu->setAccessibleName(QString(menu->title()).remove(QLatin1Char('&')));
        else if (QWidget* owner = menu->parentWidget()) {
            QString name = owner->accessibleName();
            if (name.isEmpty())
                if (auto* button = qobject_cast<QAbstractButton*>(owner))
                    name = button->text();
            if (!name.isEmpty())
                menu->setAccessibleName(name);
        }
        return false;
    }
};

} // namespace

void AccessibleControls::install()
{
    // A static local is initialised once, so a later call adds no second factory or filter.
    static const bool installed = [] {
        QAccessible::installFactory(controlsFactory);
        qApp->installEventFilter(new MenuNamer(qApp));
        return true;
    }();
    Q_UNUSED(installed);
}
