#include "platform/PluginPreloader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>

#include <dlfcn.h>

#include <system_error>

PluginPreloader::PluginPreloader(const QStringList& kinds)
{
    QStringList folders;
    for (const QString& path : QCoreApplication::libraryPaths())
        for (const QString& kind : kinds)
            folders << path + QLatin1Char('/') + kind;
    try {
        m_loading = std::async(std::launch::async, [folders] {
            for (const QString& folder : folders)
                for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
                    if (QLibrary::isLibrary(file.fileName()))
                        // Never closed: the toolkit's own loading of the plugin then finds it loaded.
                        dlopen(QFile::encodeName(file.absoluteFilePath()).constData(), RTLD_LAZY | RTLD_LOCAL);
        });
    } catch (const std::system_error&) {
        // No thread to spare: the GUI thread loads each library at its plugin's first use, as without.
    }
}

PluginPreloader::~PluginPreloader()
{
    if (m_loading.valid())
        m_loading.wait();
}
