/*
 * Keeps one process-wide Sources object that the value transformers read through a shared pointer;
 * its first use builds it and registers them. Setting the main window only changes a field in that
 * object, so nothing has to be registered again.
 */
#include "shell/InterfaceWiring.h"

#include "collaboration/AvatarManager.h"
#include "platform/widgets/ValueTransformerRegistry.h"
#include "shell/AppDelegate.h"
#include "sync/QXRestManager.h"
#include "ui/main/InterfaceValueTransformers.h"

#include <QWidget>

#include <memory>

namespace {

// The transformers are registered once per process and keep reading these.
std::shared_ptr<InterfaceValueTransformers::Sources>& sources()
{
    static auto shared = [] {
        auto made = std::make_shared<InterfaceValueTransformers::Sources>();
        made->isOnline = [] { return QXRestManager::sharedInstance().isOnline(); };
        made->avatarForEmail = [](const QString& email) { return AvatarManager::sharedInstance().avatarForEmail(email); };
        InterfaceValueTransformers::registerAll(ValueTransformerRegistry::shared(), made);
        return made;
    }();
    return shared;
}

} // namespace

InterfaceWiring::InterfaceWiring(AppDelegate& delegate) : QObject(&delegate)
{
    sources();
}

InterfaceWiring::~InterfaceWiring()
{
    // The shared sources outlive this object, so the window is taken out of them here.
    setMainWindow(nullptr);
}

void InterfaceWiring::setMainWindow(const MainWindowState* window)
{
    sources()->window = window;
}
