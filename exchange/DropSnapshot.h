#pragma once

#include <QString>

#include <optional>

class QMimeData;

// The text and link of a drop, kept past the drop for steps that finish later.
struct DropSnapshot
{
    QString text;               // DroppedContentRecognizer::extractText
    std::optional<QString> url; // the dragged URL's absolute text

    static DropSnapshot of(const QMimeData& drop);
};
