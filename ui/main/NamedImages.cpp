#include "ui/main/NamedImages.h"

#include <QFile>
#include <QHash>

// Outside any namespace: the resource's initialiser is declared where it is called.
static void loadResources()
{
    static const bool loaded = [] {
        Q_INIT_RESOURCE(interface_images);
        return true;
    }();
    Q_UNUSED(loaded);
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
    QImage picture(QStringLiteral(":/images/") + name);
    if (picture.isNull() && !name.endsWith(QLatin1String(".png")))
        picture = QImage(QStringLiteral(":/images/") + name + QStringLiteral(".png"));
    loaded.insert(name, picture);
    return picture;
}

QIcon NamedImages::icon(const QString& name)
{
    loadResources();
    const QString path = QStringLiteral(":/images/") + name + (name.endsWith(QLatin1String(".png")) ? QString() : QStringLiteral(".png"));
    return QFile::exists(path) ? QIcon(path) : QIcon();
}
