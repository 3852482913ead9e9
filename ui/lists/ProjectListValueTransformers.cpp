/*
 * Registers the conversions from a bound value to what a project view shows, each with a plain
 * result for values it can't read.
 */
#include "ui/lists/ProjectListValueTransformers.h"

#include "platform/ManagedObject.h"
#include "platform/widgets/ValueTransformerRegistry.h"
#include "ui/main/NamedImages.h"

#include <QSequentialIterable>

void ProjectListValueTransformers::registerAll(ValueTransformerRegistry& registry)
{
    registry.registerTransformer(QStringLiteral("CounterFirstQuadrantTransformer"), [](const QVariant& value) {
        // Stays 0 for a value that is no list of either kind, so the text is then "0".
        qsizetype count = 0;
        if (value.canConvert<QList<ManagedObject*>>())
            count = value.value<QList<ManagedObject*>>().size();
        else if (value.canConvert<QVariantList>())
            count = value.value<QSequentialIterable>().size();
        return QVariant(QString::number(count));
    });
    registry.registerTransformer(QStringLiteral("IncomingImageTransformer"), [](const QVariant& value) {
        // A value that doesn't convert to a number reads as 0 and gets the plain picture; negative
        // numbers get the red one.
        const bool incoming = value.isValid() && !value.isNull() && value.toLongLong() != 0;
        return QVariant(NamedImages::image(incoming ? QStringLiteral("UI_Icon_mac_incoming_project_red")
                                                    : QStringLiteral("UI_Icon_mac_incoming_project")));
    });
}
