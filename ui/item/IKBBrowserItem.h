#pragma once

#include <QImage>
#include <QString>

// One cell of the icon picker: the icon's picture and its name (the last path component of the
// icon name), which is also the cell's title and identity.
struct IKBBrowserItem
{
    QImage image;
    QString imageID;
};
