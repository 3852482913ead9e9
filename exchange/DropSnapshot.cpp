/*
 * Copies a drag's text and first URL into a self-contained value.
 */
#include "exchange/DropSnapshot.h"

#include "exchange/DroppedContentRecognizer.h"

DropSnapshot DropSnapshot::of(const QMimeData& drop)
{
    return {DroppedContentRecognizer::extractText(drop), DroppedContentRecognizer::urlText(drop)};
}
