#include "platform/web/WebEngine.h"

#include "platform/ModulePath.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QLabel>
#include <QLibrary>
#include <QOpenGLContext>
#include <QWidget>

// Qt's own setter of the context that every window's and the web engine's contexts share (what
// QGuiApplication calls when made with Qt::AA_ShareOpenGLContexts); Qt declares it in a private
// header only.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

// The web engine draws through the context that all of the program's contexts share, and needs it
// before its library is loaded. The program makes it here rather than when the application is
// made, which costs every start its time and memory.
void makeSharedGraphicsContext()
{
    if (QOpenGLContext::globalShareContext())
        return;
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->setFormat(QSurfaceFormat::defaultFormat());
    if (!context->create())
        qWarning("No shared graphics context for the web pages: they are drawn in software");
    qt_gl_set_global_share_context(context);
}

// The engine opened last: its views are the only ones there can be.
WebEngine* openedEngine = nullptr;

} // namespace

WebEngine* WebEngine::open(const QString& path, QString* error)
{
    makeSharedGraphicsContext();
    QLibrary library(path);
    // Kept loaded: the engine runs threads of its own until the program ends.
    library.setLoadHints(QLibrary::PreventUnloadHint);
    const auto openModule = reinterpret_cast<OpenWebEngineModule>(library.resolve(kOpenWebEngineModule));
    QString reason;
    WebEngine* engine = nullptr;
    if (!openModule)
        reason = QStringLiteral("The web page module cannot be loaded: %1").arg(library.errorString());
    else
        engine = openModule(&reason);
    if (engine)
        openedEngine = engine;
    if (error)
        *error = reason;
    return engine;
}

WebEngine* WebEngine::shared(QString* error)
{
    static WebEngine* engine = nullptr;
    static QString reason;
    static bool opened = false;
    if (!opened) {
        opened = true;
        const QString path = webEngineModulePath(QCoreApplication::applicationDirPath());
        if (path.isEmpty())
            reason = QStringLiteral("The web page module cannot be loaded: it is not installed in %1")
                         .arg(QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/quexel")));
        else
            engine = open(path, &reason);
        if (!engine)
            qWarning().noquote() << reason;
    }
    if (error)
        *error = reason;
    return engine;
}

WebView* WebEngine::viewHolding(QWidget* widget)
{
    if (!openedEngine)
        return nullptr;
    for (; widget; widget = widget->parentWidget())
        if (WebView* view = openedEngine->viewOf(widget))
            return view;
    return nullptr;
}

QString webEngineModulePath(const QString& programFolder)
{
    return modulePath(programFolder, QStringLiteral(QUEXEL_WEB_ENGINE_MODULE_NAME),
                      QStringLiteral(QUEXEL_WEB_ENGINE_MODULE_BUILT), QStringLiteral(QUEXEL_WEB_ENGINE_BUILD_TREE));
}

QWidget* makeWebPageUnavailableNotice(const QString& what, const QString& reason, QWidget* parent)
{
    auto* notice = new QLabel(QStringLiteral("%1 cannot be shown.\n%2").arg(what, reason), parent);
    notice->setObjectName(QStringLiteral("webEngineMissingNotice"));
    notice->setAlignment(Qt::AlignCenter);
    notice->setWordWrap(true);
    return notice;
}
