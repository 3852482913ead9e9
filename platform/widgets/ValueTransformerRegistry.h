#pragma once

#include "platform/widgets/ValueTransformer.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

// Value transformers by name, as views name them. Each name stands for one transformer made on
// first use and shared from then on. Main thread only.
class ValueTransformerRegistry
{
public:
    using Factory = std::function<std::unique_ptr<ValueTransformer>()>;
    using Conversion = std::function<QVariant(const QVariant&)>;

    // The program's transformers.
    static ValueTransformerRegistry& shared();

    // False, and nothing changes, when the name is taken: one name never means two conversions.
    bool registerTransformer(const QString& name, Factory factory);
    template <class T> bool registerTransformer(const QString& name)
    {
        return registerTransformer(name, [] { return std::make_unique<T>(); });
    }
    // A transformer from a conversion and, when it is reversible, the conversion back.
    bool registerTransformer(const QString& name, Conversion forward, Conversion reverse = {});

    bool contains(const QString& name) const { return m_factories.contains(name); }
    // Nothing for an unknown name.
    const ValueTransformer* transformer(const QString& name);

    // The value transformed by the named transformer; an invalid value (and a warning) for an
    // unknown name, or when asked to transform back a conversion that cannot be undone.
    QVariant transformedValue(const QString& name, const QVariant& value);
    QVariant reverseTransformedValue(const QString& name, const QVariant& value);

private:
    QHash<QString, Factory> m_factories;
    QHash<QString, std::shared_ptr<const ValueTransformer>> m_instances;
};
