#pragma once

#include "platform/ObjectMapping.h"

#include <QString>
#include <QVariantMap>

// A choice of quadrant titles and centre position for a new project. Each JSON key equals the
// field name; a missing key leaves the field empty (no text, 0).
struct QuadrantTemplate
{
    QString title;
    QString textFirstQuadrant;  // quadrant 0, top left
    QString textSecondQuadrant; // quadrant 1, top right
    QString textThirdQuadrant;  // quadrant 2, bottom left
    QString textFourthQuadrant; // quadrant 3, bottom right
    qint64 centerX = 0;         // percent of the width
    qint64 centerY = 0;         // percent of the height
    QString tooltip;

    // Built once; every caller gets its own copy.
    static ObjectMapping defaultMapping();
    static QuadrantTemplate fromRecord(const QVariantMap& record);
};
