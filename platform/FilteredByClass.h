#pragma once

#include <QList>

// The elements of a list that are instances of T or of a subclass of T, in the order they had.
template <class T, class U> QList<T*> filteredArrayByClass(const QList<U*>& objects)
{
    QList<T*> filtered;
    for (U* object : objects)
        if (T* match = dynamic_cast<T*>(object))
            filtered.append(match);
    return filtered;
}
