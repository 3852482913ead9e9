#pragma once

#include <QVariant>

struct AttributeDescription;

// A number attribute's stored bits as the value its object reads (ManagedObject::valueAt): an int,
// a long long, a bool, a double or a date.
QVariant numberVariant(const AttributeDescription& attribute, qint64 bits);
