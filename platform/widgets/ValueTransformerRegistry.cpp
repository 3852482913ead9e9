/*
 * Keeps value transformers by name and builds each one at its first lookup. Registration stores
 * only a factory. A lookup runs that factory once and caches the result, and both conversion calls
 * go through the lookup, so they share its cache. A pair of plain functions is wrapped in an
 * adapter class and registered along the same path.
 */
#include "platform/widgets/ValueTransformerRegistry.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTransformers, "quexel.widgets.transformers")

namespace {

// The presence of the reverse function alone decides whether a conversion can be undone.
class FunctionTransformer final : public ValueTransformer
{
public:
    FunctionTransformer(ValueTransformerRegistry::Conversion forward, ValueTransformerRegistry::Conversion reverse)
        : m_forward(std::move(forward)), m_reverse(std::move(reverse))
    {
    }
    QVariant transformedValue(const QVariant& value) const override { return m_forward(value); }
    bool allowsReverseTransformation() const override { return bool(m_reverse); }
    // An empty std::function throws when called, so ask allowsReverseTransformation first, as the
    // registry does.
    QVariant reverseTransformedValue(const QVariant& value) const override { return m_reverse(value); }

private:
    ValueTransformerRegistry::Conversion m_forward;
    ValueTransformerRegistry::Conversion m_reverse;
};

} // namespace

ValueTransformerRegistry& ValueTransformerRegistry::shared()
{
    static ValueTransformerRegistry registry;
    return registry;
}

bool ValueTransformerRegistry::registerTransformer(const QString& name, Factory factory)
{
    // QHash::insert would replace an existing factory, while an instance already made from the old
    // one stayed in the cache.
    if (name.isEmpty() || !factory || m_factories.contains(name)) {
        qCWarning(lcTransformers) << "Not registering the value transformer" << name;
        return false;
    }
    m_factories.insert(name, std::move(factory));
    return true;
}

bool ValueTransformerRegistry::registerTransformer(const QString& name, Conversion forward, Conversion reverse)
{
    // Checked here because the lambda below is a valid factory even when it wraps an empty
    // conversion.
    if (!forward)
        return false;
    return registerTransformer(name, [forward = std::move(forward), reverse = std::move(reverse)] {
        // Copies rather than moves, so the stored factory keeps its own functions.
        return std::make_unique<FunctionTransformer>(forward, reverse);
    });
}

const ValueTransformer* ValueTransformerRegistry::transformer(const QString& name)
{
    if (const auto made = m_instances.constFind(name); made != m_instances.constEnd())
        return made->get();
    const auto factory = m_factories.constFind(name);
    if (factory == m_factories.constEnd())
        return nullptr;
    // The cache holds a share, so the returned raw pointer outlives this call. A factory that
    // yields null has that null cached and is not run again.
    std::shared_ptr<const ValueTransformer> instance((*factory)());
    m_instances.insert(name, instance);
    return instance.get();
}

QVariant ValueTransformerRegistry::transformedValue(const QString& name, const QVariant& value)
{
    const ValueTransformer* found = transformer(name);
    if (!found) {
        qCWarning(lcTransformers) << "No value transformer named" << name;
        return {};
    }
    return found->transformedValue(value);
}

QVariant ValueTransformerRegistry::reverseTransformedValue(const QString& name, const QVariant& value)
{
    const ValueTransformer* found = transformer(name);
    if (!found || !found->allowsReverseTransformation()) {
        qCWarning(lcTransformers) << "No value transformer named" << name << "that transforms back";
        return {};
    }
    return found->reverseTransformedValue(value);
}
