// The libraries of the plugin kinds asked for are in the process before anything uses them, and the
// toolkit's own loading of such a plugin afterwards finds and uses them.
#include "platform/PluginPreloader.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

QString pluginFile(const QString& kind, const QString& name)
{
    for (const QString& path : QCoreApplication::libraryPaths())
        if (const QString file = path + QLatin1Char('/') + kind + QLatin1Char('/') + name; QFile::exists(file))
            return file;
    return {};
}

bool isLoaded(const QString& file)
{
    void* handle = dlopen(QFile::encodeName(file).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// One pixel.
const QByteArray kGif = QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==");

TEST(PluginPreloaderTest, TheLibrariesOfTheKindsAskedForAreLoadedAndServeTheToolkitsPlugins)
{
    const QString gif = pluginFile(QStringLiteral("imageformats"), QStringLiteral("libqgif.so"));
    if (gif.isEmpty())
        GTEST_SKIP() << "no GIF image plugin installed";
    ASSERT_FALSE(isLoaded(gif)) << "an image was read before the preloading";

    // A kind without a folder anywhere is no failure.
    { PluginPreloader preloader({QStringLiteral("no-such-kind"), QStringLiteral("imageformats")}); }
    EXPECT_TRUE(isLoaded(gif));

    QImage image;
    ASSERT_TRUE(image.loadFromData(kGif, "GIF"));
    EXPECT_EQ(image.size(), QSize(1, 1));
}

} // namespace
