#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class EntityDescription;
class ManagedObject;
struct NumberRecord;

// The texts an object holds, as it keeps them: which of its entity's text slots hold one, and the
// texts in slot order. A copy reads as the object did when it was made, on any thread.
struct TextRecord
{
    quint64 present = 0;
    const QString* texts = nullptr;

    // The text in a slot: a null string when there is none.
    const QString& textIn(int slot) const;
};

// A typed condition on store objects, evaluated in memory. Values are always data: a search
// text is compared, never parsed. A null predicate matches everything.
//
//   Predicate::key("state") < 2
//   Predicate::key("list") == project            (a ManagedObject* or an object-ID QUrl)
//   Predicate::key("name").contains(text, Predicate::CaseInsensitive | Predicate::DiacriticInsensitive)
//   Predicate::anyKey("tags.name").in(names)
class Predicate
{
public:
    enum class Operator { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual, In, Contains, BeginsWith, EndsWith };
    enum Option { None = 0, CaseInsensitive = 1, DiacriticInsensitive = 2 };
    Q_DECLARE_FLAGS(Options, Option)
    enum class Modifier { Direct, Any, All };

    class Key
    {
    public:
        Key(QString path, Modifier modifier) : m_path(std::move(path)), m_modifier(modifier) {}
        Predicate operator==(const QVariant& value) const { return compare(Operator::Equal, value); }
        Predicate operator!=(const QVariant& value) const { return compare(Operator::NotEqual, value); }
        Predicate operator<(const QVariant& value) const { return compare(Operator::Less, value); }
        Predicate operator<=(const QVariant& value) const { return compare(Operator::LessOrEqual, value); }
        Predicate operator>(const QVariant& value) const { return compare(Operator::Greater, value); }
        Predicate operator>=(const QVariant& value) const { return compare(Operator::GreaterOrEqual, value); }
        Predicate isNull() const { return compare(Operator::Equal, QVariant()); }
        Predicate isNotNull() const { return compare(Operator::NotEqual, QVariant()); }
        Predicate in(const QVariantList& values, Options options = None) const;
        Predicate equals(const QVariant& value, Options options) const { return compare(Operator::Equal, value, options); }
        Predicate contains(const QString& text, Options options = None) const;
        Predicate beginsWith(const QString& text, Options options = None) const;
        Predicate endsWith(const QString& text, Options options = None) const;
        Predicate compare(Operator op, const QVariant& value, Options options = None) const;

    private:
        QString m_path;
        Modifier m_modifier;
    };

    Predicate() = default; // matches everything
    static Predicate constant(bool value);
    static Key key(const QString& path) { return Key(path, Modifier::Direct); }
    static Key anyKey(const QString& path) { return Key(path, Modifier::Any); }
    static Key allKey(const QString& path) { return Key(path, Modifier::All); }
    // A condition only code can state (for example a subquery over a to-many relationship).
    static Predicate block(std::function<bool(const ManagedObject&)> test);
    static Predicate all(const QList<Predicate>& parts);
    static Predicate any(const QList<Predicate>& parts);

    Predicate operator&&(const Predicate& other) const;
    Predicate operator||(const Predicate& other) const;
    Predicate operator!() const;

    bool isNull() const { return !m_node; }
    bool evaluate(const ManagedObject& object) const;
    // The answer evaluate() gives an object of `entity` that holds these numbers, for a predicate
    // prepared for that entity; nothing when it reads anything but its number attributes (texts,
    // dates, relationships, code).
    std::optional<bool> evaluateNumbers(const EntityDescription& entity, const NumberRecord& numbers) const;
    // Whether this predicate, prepared for `entity`, reads nothing but the number attributes of the
    // objects it tests: then evaluateNumbers answers it for every object.
    bool readsOnlyNumbersOf(const EntityDescription& entity) const;
    // Whether this predicate, prepared for `entity`, reads nothing but the number and text
    // attributes of the objects it tests: then evaluateValues answers it from copies of them.
    bool readsOnlyValuesOf(const EntityDescription& entity) const;
    // The answer evaluate() gives an object of `entity` that holds these numbers and texts, for a
    // predicate of which readsOnlyValuesOf(entity) holds.
    bool evaluateValues(const EntityDescription& entity, const NumberRecord& numbers, const TextRecord& texts) const;
    // Hints for a scan over many objects, which waits on memory, made a few objects ahead of the
    // evaluation: stage 1 asks for the places where the object keeps the values this prepared
    // predicate reads (the object itself should be in cache by then), stage 2 for the characters
    // of the texts it reads (what stage 1 asked for should be in cache by then). Hints only.
    void prefetchValues(const ManagedObject& object, int stage) const;
    // Whether some comparison in it matches a text (contains, begins or ends with): only such a
    // predicate reads memory far from its objects, where the hints above pay for themselves.
    bool matchesTexts() const;

    // Compares two values the way predicates and sort orders do: numbers by value, texts with the
    // given options, dates by time, objects by identity. Nothing when they cannot be ordered.
    static std::optional<int> compareValues(const QVariant& left, const QVariant& right, Options options = None);
    // Folds a text for comparisons with the given options.
    static QString fold(const QString& text, Options options);

    // For the store's fetch planner: when the predicate is, or starts with a conjunct that is,
    // "<to-one key> == <object or object ID>", the key, the value and what remains of the predicate.
    bool leadingObjectEquality(QString* key, QVariant* value, Predicate* rest) const;
    // The same predicate prepared for objects of one entity: comparisons of its number attributes
    // with numbers skip the key lookup and the QVariant round trip. Gives the same answers.
    Predicate preparedFor(const EntityDescription& entity) const;

    struct Node;

private:
    explicit Predicate(std::shared_ptr<const Node> node) : m_node(std::move(node)) {}
    static bool comparePreparedNumber(const Node& node, const NumberRecord& numbers);
    std::shared_ptr<const Node> m_node;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Predicate::Options)
