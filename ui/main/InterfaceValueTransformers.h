#pragma once

#include <functional>
#include <memory>

class Avatar;
class MainWindowState;
class QString;
class TODOList;
class UserDefaults;
class ValueTransformerRegistry;

// The program's own value transformers, by the names that views read their values with: the add
// menus' titles, the quadrant and project-list summaries, members' names and avatars, the account
// button's picture, stars, item icons and quadrant colours. Each name has one conversion; none is
// registered under two names.
//
// Values go in and out as QVariant: numbers and texts as themselves, store objects as
// ManagedObject*, lists of store objects as QList<ManagedObject*>, people as User, pictures as
// QImage, colours as QColor, styled texts as AttributedText. A missing value is an invalid QVariant.
class InterfaceValueTransformers
{
public:
    // What some transformers read besides their input, at the moment they transform.
    struct Sources
    {
        // The main window; may be set once the window exists. Without it nothing is selected, the
        // first quadrant has the focus and no filter narrows the lists.
        const MainWindowState* window = nullptr;
        const UserDefaults* defaults = nullptr; // the user's defaults when none is given
        std::function<bool()> isOnline;         // the sync client's online state; offline when not set
        // The avatar manager's avatar of an e-mail address; none when not set.
        std::function<Avatar*(const QString& email)> avatarForEmail;
    };

    InterfaceValueTransformers() = delete;

    // Registers every transformer; they read `sources` each time they transform.
    static void registerAll(ValueTransformerRegistry& registry, std::shared_ptr<const Sources> sources);

    // The title of an add command ("Add Item", "Add Files", "Add Screenshot"): with a project and a
    // quadrant 0-3 that has the focus, followed by " to '<that quadrant's title>'"; otherwise the
    // command alone.
    static QString addToQuadrantTitle(const QString& command, const TODOList* project, int activeQuadrant);
};
