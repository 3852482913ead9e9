#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

// The program's own pictures by resource name ("star_on", "green_filecabinet128.png"): item icons,
// stars, status and avatar placeholders. A name may be given with or without ".png".
class NamedImages
{
public:
    NamedImages() = delete;

    // Makes the pictures readable under their resource paths (":/itemicons/icons.txt" lists the item
    // icons); every lookup below does it itself.
    static void registerPictures();
    // A null image for a name the program has no picture of. Main thread only.
    static QImage image(const QString& name);
    // The picture as an icon for buttons and lists: a "name@2x.png" beside it serves screens of
    // twice the density, so the picture stays crisp there. A null icon for an unknown name.
    static QIcon icon(const QString& name);
};
