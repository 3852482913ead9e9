#pragma once

#include <QVariant>

// Turns a model value into what a view shows (a number into a title, a colour text into a colour,
// a flag into an image) and, where the conversion can be undone, an edited value back. A
// transformer keeps no state: one shared instance serves every view that names it.
class ValueTransformer
{
public:
    virtual ~ValueTransformer() = default;
    virtual QVariant transformedValue(const QVariant& value) const = 0;
    virtual bool allowsReverseTransformation() const { return false; }
    // Only asked of transformers that allow it.
    virtual QVariant reverseTransformedValue(const QVariant& value) const { return value; }
};
