/*
 * Turns a keyed record into a quadrant template and describes the same keys as an object mapping.
 * The two functions work separately: fromRecord reads the keys itself and never asks the mapping,
 * so a field that is added or renamed has to change in both.
 */
#include "exchange/QuadrantTemplate.h"

ObjectMapping QuadrantTemplate::defaultMapping()
{
    static const ObjectMapping mapping = [] {
        ObjectMapping result;
        result.addAttributes({{"title", "title"},
                              {"textFirstQuadrant", "textFirstQuadrant"},
                              {"textSecondQuadrant", "textSecondQuadrant"},
                              {"textThirdQuadrant", "textThirdQuadrant"},
                              {"textFourthQuadrant", "textFourthQuadrant"},
                              {"tooltip", "tooltip"}});
        // The centre fields are integers, so they go through the number mapping instead of the
        // plain name pairs above.
        result.addAttribute(AttributeMapping::number(QStringLiteral("centerX"), QStringLiteral("centerX")));
        result.addAttribute(AttributeMapping::number(QStringLiteral("centerY"), QStringLiteral("centerY")));
        return result;
    }();
    return mapping;
}

QuadrantTemplate QuadrantTemplate::fromRecord(const QVariantMap& record)
{
    QuadrantTemplate result;
    result.title = record.value(QStringLiteral("title")).toString();
    result.textFirstQuadrant = record.value(QStringLiteral("textFirstQuadrant")).toString();
    result.textSecondQuadrant = record.value(QStringLiteral("textSecondQuadrant")).toString();
    result.textThirdQuadrant = record.value(QStringLiteral("textThirdQuadrant")).toString();
    result.textFourthQuadrant = record.value(QStringLiteral("textFourthQuadrant")).toString();
    // toLongLong gives 0 for a missing key and also for a value that is no number, so neither can
    // be told from a real 0.
    result.centerX = record.value(QStringLiteral("centerX")).toLongLong();
    result.centerY = record.value(QStringLiteral("centerY")).toLongLong();
    result.tooltip = record.value(QStringLiteral("tooltip")).toString();
    return result;
}
