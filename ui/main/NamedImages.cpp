#include "ui/main/NamedImages.h"

#include <QFile>
#include <QHash>

// Outside any namespace: the resource's initialiser is declared where it is called.
static void loadResources()
{
    static const bool loaded = [] {
        Q_INIT_RESOURCE(interface_images);
        Q_INIT_RESOURCE(item_icons);
        return true;
    }();
    Q_UNUSED(loaded);
}

namespace {

// The window's own pictures first, then the icons a user gives items: the rows of every list draw
// the latter as well as the picker and the item panel do.
const QStringList& folders()
{
    static const QStringList prefixes{QStringLiteral(":/images/"), QStringLiteral(":/itemicons/")};
    return prefixes;
}

QImage read(const QString& name)
{
    for (const QString& folder : folders())
        if (QImage picture(folder + name); !picture.isNull())
            return picture;
    return QImage();
}

} // namespace

void NamedImages::registerPictures()
{
    loadResources();
}

QImage NamedImages::image(const QString& name)
{
    // Rows draw the same few pictures over and over: each is read once.
    static QHash<QString, QImage> loaded;
    if (name.isEmpty())
        return QImage();
    const auto found = loaded.constFind(name);
    if (found != loaded.constEnd())
        return *found;
    loadResources();
    QImage picture = read(name);
    if (picture.isNull() && !name.endsWith(QLatin1String(".png")))
        picture = read(name + QStringLiteral(".png"));
    loaded.insert(name, picture);
    return picture;
}

QIcon NamedImages::icon(const QString& name)
{
    loadResources();
    const QString path = QStringLiteral(":/images/") + name + (name.endsWith(QLatin1String(".png")) ? QString() : QStringLiteral(".png"));
    return QFile::exists(path) ? QIcon(path) : QIcon();
}
