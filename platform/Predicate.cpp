#include "platform/Predicate.h"

#include "platform/EntityDescription.h"
#include "platform/ManagedObject.h"
#include "platform/NumberValue.h"

#include <QDateTime>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <optional>

struct Predicate::Node
{
    enum class Kind { Constant, Comparison, And, Or, Not, Block };
    Kind kind = Kind::Constant;
    bool constant = true;
    // Comparison
    QStringList path;
    Modifier modifier = Modifier::Direct;
    Operator op = Operator::Equal;
    QVariant value;
    Options options = None;
    QVariantList foldedList; // for In: the values, folded once
    // Compound
    QList<Predicate> parts;
    // Block
    std::function<bool(const ManagedObject&)> test;
    // Prepared comparison of a number attribute of `entity` with a number.
    const EntityDescription* entity = nullptr;
    int slot = -1;
    AttributeType attributeType = AttributeType::Integer64;
    bool asDoubles = false; // compare as doubles (a double on either side), else as integers
    qint64 integerValue = 0;
    double doubleValue = 0.0;
    // The orders of the attribute's value to the compared one that satisfy the operator: bit 0
    // less, bit 1 equal, bit 2 greater. Read once per test instead of a switch over the operator.
    quint8 acceptedOrders = 0;
    // Prepared comparison of any other plain attribute of `keyEntity`: its index, looked up once.
    const EntityDescription* keyEntity = nullptr;
    int attribute = -1;
    // Prepared text match (contains, begins, ends) on a text attribute of `keyEntity`: the text is
    // read where the object keeps it, the pattern taken and checked once.
    int textSlot = -1;
    QString pattern;
    bool patternIsAscii = false;
};

namespace {

bool isNumber(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool isAscii(const QString& text)
{
    return QtPrivate::isAscii(QStringView(text));
}

char16_t asciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

// Whether `text` holds `pattern` at `at`, ASCII letters in either case.
bool asciiMatchesAt(QStringView text, qsizetype at, QStringView pattern)
{
    const char16_t* t = text.utf16() + at;
    const char16_t* p = pattern.utf16();
    for (qsizetype i = 0; i < pattern.size(); ++i)
        if (asciiLower(t[i]) != asciiLower(p[i]))
            return false;
    return true;
}

// Qt's case-insensitive search folds each character through the full Unicode tables; on ASCII
// texts a letter's two cases are all there is, and a search over every title is several times
// faster for it.
bool asciiContainsIgnoringCase(QStringView text, QStringView pattern)
{
    const qsizetype last = text.size() - pattern.size();
    const char16_t first = asciiLower(pattern.utf16()[0]);
    const char16_t* t = text.utf16();
    for (qsizetype at = 0; at <= last; ++at)
        if (asciiLower(t[at]) == first && asciiMatchesAt(text, at, pattern))
            return true;
    return false;
}

bool matchesText(Predicate::Operator op, const QString& text, const QString& pattern, bool patternIsAscii,
                 Predicate::Options options)
{
    using Op = Predicate::Operator;
    if (patternIsAscii && isAscii(text)) {
        // ASCII has no accents to drop, so the texts are compared in place: a search over every
        // title makes no copies.
        if (options & Predicate::CaseInsensitive && !pattern.isEmpty()) {
            if (pattern.size() > text.size())
                return false;
            if (op == Op::Contains)
                return asciiContainsIgnoringCase(text, pattern);
            if (op == Op::BeginsWith)
                return asciiMatchesAt(text, 0, pattern);
            return asciiMatchesAt(text, text.size() - pattern.size(), pattern);
        }
        const Qt::CaseSensitivity cs = options & Predicate::CaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if (op == Op::Contains)
            return text.contains(pattern, cs);
        if (op == Op::BeginsWith)
            return text.startsWith(pattern, cs);
        return text.endsWith(pattern, cs);
    }
    const QString haystack = Predicate::fold(text, options);
    const QString needle = Predicate::fold(pattern, options);
    if (op == Op::Contains)
        return haystack.contains(needle);
    if (op == Op::BeginsWith)
        return haystack.startsWith(needle);
    return haystack.endsWith(needle);
}

bool isObject(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<ManagedObject*>();
}

// Values found at the end of a key path; to-many steps fan out.
void collect(const ManagedObject* object, const QStringList& path, int step, QVariantList* out, bool* fannedOut)
{
    if (!object)
        return;
    const QString& key = path[step];
    const bool last = step == path.size() - 1;
    const EntityDescription& entity = object->entity();
    const int relationship = entity.relationshipIndex(key);
    if (relationship >= 0) {
        if (entity.relationship(relationship).toMany) {
            *fannedOut = true;
            for (ManagedObject* target : object->objectsAt(relationship)) {
                if (last)
                    out->append(QVariant::fromValue(target));
                else
                    collect(target, path, step + 1, out, fannedOut);
            }
        } else {
            ManagedObject* target = object->objectAt(relationship);
            if (last)
                out->append(target ? QVariant::fromValue(target) : QVariant());
            else if (target)
                collect(target, path, step + 1, out, fannedOut);
            else
                out->append(QVariant());
        }
        return;
    }
    if (last)
        out->append(object->value(key));
    else
        out->append(QVariant());
}

// The bit of acceptedOrders that the order of two values stands for: the order compareValues
// gives, so that a prepared comparison answers as the general one (values that are neither less
// nor greater, a NaN among them, are equal).
template <class T> int orderBit(T left, T right)
{
    return left < right ? 0 : (right < left ? 2 : 1);
}

quint8 acceptedOrders(Predicate::Operator op)
{
    using Op = Predicate::Operator;
    switch (op) {
    case Op::Equal:
        return 0b010;
    case Op::NotEqual:
        return 0b101;
    case Op::Less:
        return 0b001;
    case Op::LessOrEqual:
        return 0b011;
    case Op::Greater:
        return 0b100;
    case Op::GreaterOrEqual:
        return 0b110;
    default:
        return 0;
    }
}

bool compareOne(const QVariant& left, Predicate::Operator op, const QVariant& right, Predicate::Options options,
                const QVariantList& foldedList)
{
    using Op = Predicate::Operator;
    switch (op) {
    case Op::In: {
        for (const QVariant& candidate : foldedList) {
            const std::optional<int> order = Predicate::compareValues(left, candidate, options);
            if (order && *order == 0)
                return true;
        }
        return false;
    }
    case Op::Contains:
    case Op::BeginsWith:
    case Op::EndsWith: {
        if (!left.isValid() || left.isNull())
            return false;
        const QString pattern = right.toString();
        return matchesText(op, left.toString(), pattern, isAscii(pattern), options);
    }
    default:
        break;
    }
    const bool leftNull = !left.isValid() || left.isNull();
    const bool rightNull = !right.isValid() || right.isNull();
    if (leftNull || rightNull) {
        if (op == Op::Equal)
            return leftNull == rightNull;
        if (op == Op::NotEqual)
            return leftNull != rightNull;
        return false;
    }
    const std::optional<int> order = Predicate::compareValues(left, right, options);
    if (!order)
        return op == Op::NotEqual;
    return (acceptedOrders(op) & (1 << orderBit(*order, 0))) != 0;
}

bool isOrdering(Predicate::Operator op)
{
    using Op = Predicate::Operator;
    return op == Op::Equal || op == Op::NotEqual || op == Op::Less || op == Op::LessOrEqual || op == Op::Greater
        || op == Op::GreaterOrEqual;
}

} // namespace

// A prepared number comparison reads the attribute as valueAt() would present it: 16- and 32-bit
// integers as int, booleans as 0 or 1.
bool Predicate::comparePreparedNumber(const Node& node, const NumberRecord& numbers)
{
    if (!numbers.has(node.slot))
        return node.op == Operator::NotEqual; // absent: only "!=" a number holds
    qint64 value = numbers.bitsIn(node.slot);
    int order;
    if (node.attributeType == AttributeType::Double) {
        double number;
        std::memcpy(&number, &value, sizeof number);
        order = orderBit(number, node.doubleValue);
    } else {
        if (node.attributeType == AttributeType::Boolean)
            value = value != 0 ? 1 : 0;
        else if (node.attributeType == AttributeType::Integer16 || node.attributeType == AttributeType::Integer32)
            value = int(value);
        order = node.asDoubles ? orderBit(double(value), node.doubleValue) : orderBit(value, node.integerValue);
    }
    return (node.acceptedOrders >> order) & 1;
}

QString Predicate::fold(const QString& text, Options options)
{
    QString result = text;
    if (options & DiacriticInsensitive) {
        const QString decomposed = text.normalized(QString::NormalizationForm_KD);
        result.clear();
        result.reserve(decomposed.size());
        for (const QChar c : decomposed)
            if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_Enclosing
                && c.category() != QChar::Mark_SpacingCombining)
                result.append(c);
    }
    if (options & CaseInsensitive)
        result = result.toCaseFolded();
    return result;
}

std::optional<int> Predicate::compareValues(const QVariant& left, const QVariant& right, Options options)
{
    auto sign = [](auto a, auto b) { return a < b ? -1 : (b < a ? 1 : 0); };
    const bool leftNull = !left.isValid() || left.isNull();
    const bool rightNull = !right.isValid() || right.isNull();
    if (leftNull || rightNull)
        return leftNull && rightNull ? std::optional<int>(0) : std::nullopt;
    if (isObject(left) || isObject(right) || left.metaType().id() == QMetaType::QUrl
        || right.metaType().id() == QMetaType::QUrl) {
        // Objects compare by identity; an object-ID URI stands for the object it names (its ID, or
        // the temporary one it had before its first save), two URIs by their text.
        if (isObject(left) && isObject(right))
            return left.value<ManagedObject*>() == right.value<ManagedObject*>() ? 0 : 1;
        if (isObject(left) != isObject(right)) {
            const QVariant& object = isObject(left) ? left : right;
            const QVariant& uri = isObject(left) ? right : left;
            if (uri.metaType().id() != QMetaType::QUrl)
                return std::nullopt;
            return object.value<ManagedObject*>()->isNamedBy(uri.toUrl()) ? 0 : 1;
        }
        return left.toUrl() == right.toUrl() ? 0 : 1;
    }
    const int leftType = left.metaType().id();
    const int rightType = right.metaType().id();
    if (leftType == QMetaType::QDateTime || rightType == QMetaType::QDateTime) {
        auto seconds = [](const QVariant& v) -> std::optional<double> {
            if (v.metaType().id() == QMetaType::QDateTime)
                return double(v.toDateTime().toMSecsSinceEpoch()) / 1000.0;
            if (isNumber(v))
                return v.toDouble();
            return std::nullopt;
        };
        const auto a = seconds(left);
        const auto b = seconds(right);
        if (!a || !b)
            return std::nullopt;
        return sign(*a, *b);
    }
    if (isNumber(left) && isNumber(right)) {
        if (leftType == QMetaType::Double || rightType == QMetaType::Double || leftType == QMetaType::Float
            || rightType == QMetaType::Float)
            return sign(left.toDouble(), right.toDouble());
        return sign(left.toLongLong(), right.toLongLong());
    }
    if (leftType == QMetaType::QString || rightType == QMetaType::QString) {
        if (isNumber(left) || isNumber(right)) {
            // A number stored as text compares by value, as the store's numbers do.
            bool okLeft = false, okRight = false;
            const double a = left.toString().toDouble(&okLeft);
            const double b = right.toString().toDouble(&okRight);
            if (!okLeft || !okRight)
                return std::nullopt;
            return sign(a, b);
        }
        const QString a = fold(left.toString(), options);
        const QString b = fold(right.toString(), options);
        return sign(a.compare(b), 0);
    }
    if (leftType == QMetaType::QByteArray && rightType == QMetaType::QByteArray)
        return sign(left.toByteArray(), right.toByteArray());
    return left == right ? std::optional<int>(0) : std::nullopt;
}

Predicate Predicate::Key::compare(Operator op, const QVariant& value, Options options) const
{
    auto node = std::make_shared<Node>();
    node->kind = Node::Kind::Comparison;
    node->path = m_path.split(QLatin1Char('.'));
    node->modifier = m_modifier;
    node->op = op;
    node->value = value;
    node->options = options;
    if (op == Operator::In)
        node->foldedList = value.toList();
    return Predicate(node);
}

Predicate Predicate::Key::in(const QVariantList& values, Options options) const
{
    return compare(Operator::In, QVariant(values), options);
}

Predicate Predicate::Key::contains(const QString& text, Options options) const
{
    return compare(Operator::Contains, QVariant(text), options);
}

Predicate Predicate::Key::beginsWith(const QString& text, Options options) const
{
    return compare(Operator::BeginsWith, QVariant(text), options);
}

Predicate Predicate::Key::endsWith(const QString& text, Options options) const
{
    return compare(Operator::EndsWith, QVariant(text), options);
}

Predicate Predicate::constant(bool value)
{
    auto node = std::make_shared<Node>();
    node->kind = Node::Kind::Constant;
    node->constant = value;
    return Predicate(node);
}

Predicate Predicate::block(std::function<bool(const ManagedObject&)> test)
{
    auto node = std::make_shared<Node>();
    node->kind = Node::Kind::Block;
    node->test = std::move(test);
    return Predicate(node);
}

Predicate Predicate::all(const QList<Predicate>& parts)
{
    // Conditions of conditions are taken in as one list: a filter built of parts is then tested
    // in one loop per object instead of a call per level.
    // A part that always holds (a time filter over the whole range) is left out rather than tested
    // on every object.
    QList<Predicate> kept;
    bool alwaysHolds = false;
    for (const Predicate& part : parts) {
        if (part.isNull())
            continue;
        if (part.m_node->kind == Node::Kind::And)
            kept.append(part.m_node->parts);
        else if (part.m_node->kind == Node::Kind::Constant && part.m_node->constant)
            alwaysHolds = true;
        else
            kept.append(part);
    }
    if (kept.isEmpty())
        return alwaysHolds ? constant(true) : Predicate();
    if (kept.size() == 1)
        return kept.first();
    auto node = std::make_shared<Node>();
    node->kind = Node::Kind::And;
    node->parts = kept;
    return Predicate(node);
}

Predicate Predicate::any(const QList<Predicate>& parts)
{
    QList<Predicate> kept;
    for (const Predicate& part : parts) {
        if (part.isNull())
            return {}; // one part matches everything
        kept.append(part);
    }
    if (kept.isEmpty())
        return constant(false);
    if (kept.size() == 1)
        return kept.first();
    auto node = std::make_shared<Node>();
    node->kind = Node::Kind::Or;
    node->parts = kept;
    return Predicate(node);
}

Predicate Predicate::operator&&(const Predicate& other) const
{
    return all({*this, other});
}

Predicate Predicate::operator||(const Predicate& other) const
{
    return any({*this, other});
}

Predicate Predicate::operator!() const
{
    auto node = std::make_shared<Node>();
    node->kind = Node::Kind::Not;
    node->parts = {isNull() ? constant(true) : *this};
    return Predicate(node);
}

void Predicate::prefetchValues(const ManagedObject& object, int stage) const
{
    if (!m_node)
        return;
    const Node& node = *m_node;
    switch (node.kind) {
    case Node::Kind::Not:
    case Node::Kind::And:
    case Node::Kind::Or:
        for (const Predicate& part : node.parts)
            part.prefetchValues(object, stage);
        return;
    case Node::Kind::Comparison:
        break;
    default:
        return;
    }
    if (node.entity == &object.entity()) {
        if (stage == 1)
            __builtin_prefetch(object.m_numbers.get() + object.numberPosition(node.slot));
    } else if (node.keyEntity == &object.entity() && node.textSlot >= 0) {
        const QString& text = object.textIn(node.textSlot);
        if (stage == 1) {
            __builtin_prefetch(&text);
        } else if (const QChar* characters = text.constData(); stage == 2 && !text.isNull()) {
            // A title of ordinary length spans two lines.
            __builtin_prefetch(characters);
            __builtin_prefetch(characters + 32);
        }
    }
}

bool Predicate::matchesTexts() const
{
    if (!m_node)
        return false;
    const Node& node = *m_node;
    switch (node.kind) {
    case Node::Kind::Not:
    case Node::Kind::And:
    case Node::Kind::Or:
        return std::ranges::any_of(node.parts, [](const Predicate& part) { return part.matchesTexts(); });
    case Node::Kind::Comparison:
        return node.op == Operator::Contains || node.op == Operator::BeginsWith || node.op == Operator::EndsWith;
    default:
        return false;
    }
}

namespace {

// A constant, or the not, and or or of parts, answered alike whatever the parts' comparisons read
// their values from (`part` answers one part); nothing for a block or a comparison.
template <class Part> std::optional<bool> combinedParts(const Predicate::Node& node, const Part& part)
{
    switch (node.kind) {
    case Predicate::Node::Kind::Constant:
        return node.constant;
    case Predicate::Node::Kind::Not:
        return !part(node.parts.first());
    case Predicate::Node::Kind::And:
        return std::ranges::all_of(node.parts, part);
    case Predicate::Node::Kind::Or:
        return std::ranges::any_of(node.parts, part);
    case Predicate::Node::Kind::Block:
    case Predicate::Node::Kind::Comparison:
        break;
    }
    return std::nullopt;
}

} // namespace

bool Predicate::evaluate(const ManagedObject& object) const
{
    if (!m_node)
        return true;
    const Node& node = *m_node;
    // Only a prepared comparison of numbers has an entity: the usual test, taken first.
    if (node.entity == &object.entity())
        return comparePreparedNumber(node, object.numberRecord());
    // A prepared comparison of the object's numbers, the usual part of a compound, is answered
    // without a call of its own: a filter over thousands of objects makes several per object.
    const auto evaluatePart = [&object](const Predicate& part) {
        const Node* leaf = part.m_node.get();
        if (leaf && leaf->entity == &object.entity())
            return comparePreparedNumber(*leaf, object.numberRecord());
        return part.evaluate(object);
    };
    if (const std::optional<bool> combined = combinedParts(node, evaluatePart))
        return *combined;
    if (node.kind == Node::Kind::Block)
        return node.test(object);
    if (node.keyEntity == &object.entity() && node.textSlot >= 0) {
        const QString& text = object.textIn(node.textSlot);
        return !text.isNull() && matchesText(node.op, text, node.pattern, node.patternIsAscii, node.options);
    }
    if (node.keyEntity == &object.entity())
        return compareOne(object.valueAt(node.attribute), node.op, node.value, node.options, node.foldedList);
    // Fast path: a plain attribute of the object itself.
    if (node.path.size() == 1 && node.modifier == Modifier::Direct) {
        const int attribute = object.entity().attributeIndex(node.path.first());
        if (attribute >= 0)
            return compareOne(object.valueAt(attribute), node.op, node.value, node.options, node.foldedList);
    }
    QVariantList values;
    bool fannedOut = false;
    collect(&object, node.path, 0, &values, &fannedOut);
    if (!fannedOut && node.modifier != Modifier::All)
        return compareOne(values.value(0), node.op, node.value, node.options, node.foldedList);
    if (node.modifier == Modifier::All) {
        for (const QVariant& value : values)
            if (!compareOne(value, node.op, node.value, node.options, node.foldedList))
                return false;
        return true;
    }
    for (const QVariant& value : values)
        if (compareOne(value, node.op, node.value, node.options, node.foldedList))
            return true;
    return false;
}

std::optional<bool> Predicate::evaluateNumbers(const EntityDescription& entity, const NumberRecord& numbers) const
{
    if (!m_node)
        return true;
    const Node& node = *m_node;
    // The parts in the order evaluate() takes them, so an answer is the one it would give.
    switch (node.kind) {
    case Node::Kind::Constant:
        return node.constant;
    case Node::Kind::Block:
        return std::nullopt;
    case Node::Kind::Not: {
        const std::optional<bool> part = node.parts.first().evaluateNumbers(entity, numbers);
        return part ? std::optional<bool>(!*part) : std::nullopt;
    }
    case Node::Kind::And:
    case Node::Kind::Or: {
        const bool decisive = node.kind == Node::Kind::Or;
        for (const Predicate& part : node.parts) {
            // A prepared comparison of the entity's numbers is answered here, as in evaluate().
            const Node* leaf = part.m_node.get();
            const std::optional<bool> answer = leaf && leaf->entity == &entity
                ? std::optional<bool>(comparePreparedNumber(*leaf, numbers))
                : part.evaluateNumbers(entity, numbers);
            if (!answer || *answer == decisive)
                return answer;
        }
        return !decisive;
    }
    case Node::Kind::Comparison:
        break;
    }
    if (node.entity == &entity)
        return comparePreparedNumber(node, numbers);
    return std::nullopt;
}

const QString& TextRecord::textIn(int slot) const
{
    static const QString none;
    const quint64 bit = quint64(1) << slot;
    return (present & bit) ? texts[setBitCount(present & (bit - 1))] : none;
}

namespace {

// Whether a predicate reads only what `comparison` allows of each of its comparisons: `part`
// answers for each part of a not, and or or; a block may read anything.
template <class Part, class Comparison>
bool everyComparisonAllowed(const Predicate::Node* node, Part part, Comparison comparison)
{
    if (!node)
        return true;
    switch (node->kind) {
    case Predicate::Node::Kind::Constant:
        return true;
    case Predicate::Node::Kind::Block:
        return false;
    case Predicate::Node::Kind::Not:
    case Predicate::Node::Kind::And:
    case Predicate::Node::Kind::Or:
        return std::ranges::all_of(node->parts, part);
    case Predicate::Node::Kind::Comparison:
        break;
    }
    return comparison(*node);
}

} // namespace

bool Predicate::readsOnlyNumbersOf(const EntityDescription& entity) const
{
    return everyComparisonAllowed(
        m_node.get(), [&](const Predicate& part) { return part.readsOnlyNumbersOf(entity); },
        [&](const Node& node) { return node.entity == &entity; });
}

bool Predicate::readsOnlyValuesOf(const EntityDescription& entity) const
{
    return everyComparisonAllowed(
        m_node.get(), [&](const Predicate& part) { return part.readsOnlyValuesOf(entity); },
        [&](const Node& node) {
            return node.entity == &entity
                || (node.keyEntity == &entity && entity.attribute(node.attribute).storage() != ValueStorage::Bytes);
        });
}

bool Predicate::evaluateValues(const EntityDescription& entity, const NumberRecord& numbers, const TextRecord& texts) const
{
    if (!m_node)
        return true;
    const Node& node = *m_node;
    // The parts in the order evaluate() takes them, each answered as evaluate() answers it.
    if (const std::optional<bool> combined = combinedParts(
            node, [&](const Predicate& part) { return part.evaluateValues(entity, numbers, texts); }))
        return *combined;
    if (node.kind == Node::Kind::Block)
        return false;
    if (node.entity == &entity)
        return comparePreparedNumber(node, numbers);
    if (node.keyEntity != &entity)
        return false;
    const AttributeDescription& attribute = entity.attribute(node.attribute);
    if (attribute.storage() == ValueStorage::Text) {
        const QString& text = texts.textIn(attribute.slot);
        if (node.textSlot >= 0)
            return !text.isNull() && matchesText(node.op, text, node.pattern, node.patternIsAscii, node.options);
        return compareOne(text.isNull() ? QVariant() : QVariant(text), node.op, node.value, node.options, node.foldedList);
    }
    const QVariant value = numbers.has(attribute.slot) ? numberVariant(attribute, numbers.bitsIn(attribute.slot)) : QVariant();
    return compareOne(value, node.op, node.value, node.options, node.foldedList);
}

Predicate Predicate::preparedFor(const EntityDescription& entity) const
{
    if (!m_node)
        return *this;
    const Node& node = *m_node;
    switch (node.kind) {
    case Node::Kind::And:
    case Node::Kind::Or:
    case Node::Kind::Not: {
        auto prepared = std::make_shared<Node>(node);
        for (Predicate& part : prepared->parts)
            part = part.preparedFor(entity);
        return Predicate(prepared);
    }
    case Node::Kind::Comparison:
        break;
    default:
        return *this;
    }
    if (node.path.size() != 1 || node.modifier != Modifier::Direct)
        return *this;
    const int attribute = entity.attributeIndex(node.path.first());
    if (attribute < 0)
        return *this;
    const AttributeType type = entity.attribute(attribute).type;
    if (!isOrdering(node.op) || !isNumber(node.value) || entity.attribute(attribute).storage() != ValueStorage::Number
        || type == AttributeType::Date) {
        auto prepared = std::make_shared<Node>(node);
        prepared->keyEntity = &entity;
        prepared->attribute = attribute;
        const bool textMatch = node.op == Operator::Contains || node.op == Operator::BeginsWith
            || node.op == Operator::EndsWith;
        if (textMatch && entity.attribute(attribute).storage() == ValueStorage::Text
            && node.value.metaType().id() == QMetaType::QString) {
            prepared->textSlot = entity.attribute(attribute).slot;
            prepared->pattern = node.value.toString();
            prepared->patternIsAscii = isAscii(prepared->pattern);
        }
        return Predicate(prepared);
    }
    auto prepared = std::make_shared<Node>(node);
    prepared->entity = &entity;
    prepared->slot = entity.attribute(attribute).slot;
    prepared->attributeType = type;
    const int valueType = node.value.metaType().id();
    prepared->asDoubles = type == AttributeType::Double || valueType == QMetaType::Double || valueType == QMetaType::Float;
    prepared->integerValue = node.value.toLongLong();
    prepared->doubleValue = node.value.toDouble();
    prepared->acceptedOrders = acceptedOrders(node.op);
    return Predicate(prepared);
}

bool Predicate::leadingObjectEquality(QString* key, QVariant* value, Predicate* rest) const
{
    if (!m_node)
        return false;
    const Node* node = m_node.get();
    *rest = Predicate();
    if (node->kind == Node::Kind::And) {
        *rest = all(node->parts.mid(1));
        node = node->parts.first().m_node.get();
    }
    if (!node || node->kind != Node::Kind::Comparison || node->op != Operator::Equal || node->path.size() != 1
        || node->modifier != Modifier::Direct)
        return false;
    if (!isObject(node->value) && node->value.metaType().id() != QMetaType::QUrl)
        return false;
    *key = node->path.first();
    *value = node->value;
    return true;
}
