/*
 * Holds one object's attributes and relationships and records their changes for the current event,
 * the next save and undo. Numbers and texts lie in dense arrays in slot order; a bit mask says
 * which slots have an entry, and an entry's position is the number of set bits below its slot. The
 * setters end in writeNumber, writeText, writeBytes, writeOne or writeMany, which return early
 * when nothing changes, note the change before storing it and register its inverse for undo. fill
 * takes a whole batch and has a shorter way for new objects. initialize must come first, since the
 * lookups read the entity it sets.
 */
#include "platform/ManagedObject.h"

#include "platform/NumberValue.h"
#include "platform/ObjectContext.h"
#include "platform/ObjectHandle.h"
#include "platform/ObjectValues.h"
#include "platform/PersistentStore.h"
#include "platform/UndoManager.h"

#include <QTimeZone>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

// A scratch context's objects are read from outside to be merged and dropped: nothing observes
// their changes nor saves them, so they record none.
bool inScratchContext(const ManagedObject& object)
{
    // An object without a context does not count as scratch, so its changes are still recorded.
    return object.context() && object.context()->isScratch();
}

// Number entries are all qint64, so a double is kept as its bit pattern: 1.0 becomes
// 0x3FF0000000000000. writeNumber compares these bits, which makes 0.0 and -0.0 different values.
qint64 doubleBits(double value)
{
    qint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double bitsDouble(qint64 bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Dates are kept as seconds in a double; milliseconds are rounded back, since a truncation would
// lose one for about one date in a hundred.
QDateTime dateFromSeconds(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0), Qt::UTC);
}

// The stored bits of a number attribute for a value of any numeric kind (or a date).
std::optional<qint64> numberBits(const AttributeDescription& attribute, const QVariant& value)
{
    // No bits means no value, which is kept apart from a stored zero.
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (attribute.type == AttributeType::Date) {
        if (value.metaType().id() == QMetaType::QDateTime) {
            const QDateTime date = value.toDateTime();
            if (!date.isValid())
                return std::nullopt;
            return doubleBits(double(date.toMSecsSinceEpoch()) / 1000.0);
        }
        // Other kinds are taken as seconds already: 1.5 means the same as a QDateTime at 1500
        // milliseconds.
        return doubleBits(value.toDouble());
    }
    if (attribute.type == AttributeType::Double)
        return doubleBits(value.toDouble());
    if (attribute.type == AttributeType::Boolean)
        return value.toBool() ? 1 : 0;
    // An int, the kind of every default of the model, is read in place: the conversion costs some
    // two hundred instructions, which every new object paid for each of its defaults.
    if (value.metaType() == QMetaType::fromType<int>())
        return *static_cast<const int*>(value.constData());
    return value.toLongLong();
}

QVariant objectListVariant(const QSet<ManagedObject*>& objects)
{
    return QVariant::fromValue(QList<ManagedObject*>(objects.begin(), objects.end()));
}

} // namespace

// Turns stored bits back into a variant of the attribute's type, the reverse of numberBits. The
// caller must have checked that the slot holds a number, as valueAt does, because the bits alone
// cannot say that a value is missing. Types that are not kept as numbers give an invalid variant.
QVariant numberVariant(const AttributeDescription& attribute, qint64 bits)
{
    switch (attribute.type) {
    case AttributeType::Boolean:
        return QVariant(bits != 0);
    case AttributeType::Integer16:
    case AttributeType::Integer32:
        return QVariant(int(bits));
    case AttributeType::Integer64:
        return QVariant(qlonglong(bits));
    case AttributeType::Double:
        return QVariant(bitsDouble(bits));
    case AttributeType::Date:
        return QVariant(dateFromSeconds(bitsDouble(bits)));
    default:
        return {};
    }
}

// Numbers and texts that still lie in the shared block are detached first, or their own pointers
// would try to free memory in the middle of it. The to-many sets were built with placement new, so
// they are destroyed by hand before m_relationships gives the block back.
ManagedObject::~ManagedObject()
{
    releaseNumbersInBlock();
    releaseTextsInBlock();
    if (m_relationships)
        for (size_t r = 0; r < m_entity->relationships().size(); ++r)
            if (m_entity->relationships()[r].toMany)
                m_relationships[r].many.~QSet();
    // Whoever still holds the guard then finds null instead of a dangling pointer.
    if (m_guard)
        m_guard->object = nullptr;
}

// Null when there is nothing to record into: no context, no undo manager, or registration switched
// off. Callers test the pointer and skip making the undo action.
UndoManager* ManagedObject::undoRecorder() const
{
    UndoManager* undo = m_context ? m_context->undoManager() : nullptr;
    return undo && undo->isUndoRegistrationEnabled() ? undo : nullptr;
}

// Leaves out attribute changes of an object that was made in the undo step still being recorded; 0
// stands for no such step. Relationship writes ask undoRecorder instead and are recorded even
// then.
UndoManager* ManagedObject::attributeUndoRecorder() const
{
    UndoManager* undo = undoRecorder();
    const quint64 madeInStep = m_tracking ? m_tracking->madeInUndoStep : 0;
    return undo && !(madeInStep != 0 && undo->isRecordingStep(madeInStep)) ? undo : nullptr;
}

void ManagedObject::setMadeInRecordingUndoStep()
{
    if (UndoManager* undo = undoRecorder())
        tracking().madeInUndoStep = undo->openStep();
}

// Prepares the object with one allocation for its relationship slots and for the numbers and texts
// announced by the two masks. The masks become the presence bits at once, while the entries are
// still zero or null, so the caller has to load the values afterwards. A loadedNumbers of 0b1011
// makes three entries, for slots 0, 1 and 3 at positions 0, 1 and 2. With no relationships,
// numbers or texts there is no block at all.
void ManagedObject::initialize(const EntityDescription& entity, ObjectContext* context, quint64 loadedNumbers,
                               quint64 loadedTexts)
{
    Q_ASSERT(m_numberPresent == 0 && m_textPresent == 0);
    m_entity = &entity;
    m_context = context;
    if (entity.bytesSlots() > 0)
        m_bytes = std::make_unique<QByteArray[]>(size_t(entity.bytesSlots()));
    const size_t relationships = entity.relationships().size();
    const int numbers = setBitCount(loadedNumbers);
    const int texts = setBitCount(loadedTexts);
    if (relationships == 0 && numbers == 0 && texts == 0)
        return;
    // The slots first, then the numbers, then the texts: each kind is 8-byte aligned.
    static_assert(alignof(RelationshipSlot) == alignof(qint64) && alignof(QString) == alignof(qint64));
    // Byte offsets from the start of the block: three numbers put the texts 24 bytes after the
    // first number.
    const size_t numbersAt = relationships * sizeof(RelationshipSlot);
    const size_t textsAt = numbersAt + size_t(numbers) * sizeof(qint64);
    auto* block = static_cast<std::byte*>(::operator new(textsAt + size_t(texts) * sizeof(QString)));
    m_relationships.reset(reinterpret_cast<RelationshipSlot*>(block));
    for (size_t r = 0; r < relationships; ++r) {
        // The memory is raw, so a slot must be constructed before use, as an empty set or as a
        // plain slot. The destructor repeats the toMany test to know which slots hold a set.
        if (entity.relationships()[r].toMany)
            new (&m_relationships[r].many) QSet<ManagedObject*>();
        else
            new (&m_relationships[r]) RelationshipSlot();
    }
    if (numbers > 0) {
        // The construct call returns the end of the range; taking the count off gives the first
        // entry. m_numbers now points into memory it does not own, which m_numbersInBlock records.
        m_numbers.reset(std::uninitialized_value_construct_n(reinterpret_cast<qint64*>(block + numbersAt), numbers)
                        - numbers);
        m_numberRoom = quint8(numbers);
        m_numberPresent = loadedNumbers;
        m_numbersInBlock = true;
    }
    if (texts > 0) {
        m_texts.reset(std::uninitialized_value_construct_n(reinterpret_cast<QString*>(block + textsAt), texts)
                      - texts);
        m_textRoom = quint8(texts);
        m_textPresent = loadedTexts;
        m_textsInBlock = true;
    }
}

// Numbers need no destruction, so letting go of the pointer is enough; their bytes stay part of
// the block until the object ends.
void ManagedObject::releaseNumbersInBlock()
{
    if (!m_numbersInBlock)
        return;
    (void)m_numbers.release();
    m_numbersInBlock = false;
}

void ManagedObject::releaseTextsInBlock()
{
    if (!m_textsInBlock)
        return;
    // All m_textRoom entries are destroyed, not just those in use, because the spare ones are
    // constructed strings too. For that reason this has to run before m_textRoom gets a new value.
    std::destroy_n(m_texts.release(), m_textRoom);
    m_textsInBlock = false;
}

namespace {

// The room for one more value than `count` fills: half as much again, so that an object given its
// values one by one (a new object, a loaded one that a merge fills) does not make a new array for
// each of them. A loaded object's arrays are made to its row's size.
int grownRoom(int count, int slots)
{
    // With 10 slots, 4 entries grow to room for 8, and 8 entries to room for 10, where the slot
    // count caps the step.
    return std::max(count + 1, std::min(slots, count + count / 2 + 2));
}

// A new array of `room` entries holding the first `count` entries of `entries`.
template<typename Entry>
std::unique_ptr<Entry[]> grownArray(std::unique_ptr<Entry[]>& entries, int count, int room)
{
    auto grown = std::make_unique<Entry[]>(size_t(room)); // zeroed numbers, null texts
    for (int i = 0; i < count; ++i)
        grown[i] = std::move(entries[i]);
    return grown;
}

} // namespace

// Never shrinks. Entries keep their positions, since the presence mask is not touched.
void ManagedObject::growNumberRoom(int room)
{
    if (room <= m_numberRoom)
        return;
    auto grown = grownArray(m_numbers, setBitCount(m_numberPresent), room);
    releaseNumbersInBlock();
    m_numbers = std::move(grown);
    m_numberRoom = quint8(room);
}

void ManagedObject::growTextRoom(int room)
{
    if (room <= m_textRoom)
        return;
    // The strings are moved out before the block's entries are destroyed, and the new array is put
    // in place last. Another order would lose the texts or free memory inside the block.
    auto grown = grownArray(m_texts, setBitCount(m_textPresent), room);
    releaseTextsInBlock();
    m_texts = std::move(grown);
    m_textRoom = quint8(room);
}

// Returns the entry of a slot and makes one holding 0 if there is none. With slots 1 and 5 filled,
// asking for slot 3 puts the new entry at position 1 and moves that of slot 5 to position 2. The
// reference holds only until the next insertion or removal, which may shift the entries or replace
// the array.
qint64& ManagedObject::numberEntry(int slot)
{
    const int position = numberPosition(slot);
    if (hasNumber(slot))
        return m_numbers[position];
    // The entries after it move up by one.
    const int count = setBitCount(m_numberPresent);
    // Growing replaces m_numbers, but position stays right because the mask has not changed yet.
    if (count >= m_numberRoom)
        growNumberRoom(grownRoom(count, m_entity->numberSlots()));
    std::memmove(&m_numbers[position + 1], &m_numbers[position], sizeof(qint64) * size_t(count - position));
    m_numbers[position] = 0;
    m_numberPresent |= quint64(1) << slot;
    return m_numbers[position];
}

void ManagedObject::removeNumber(int slot)
{
    if (!hasNumber(slot))
        return;
    // The entries after it move down; the freed entry stays as room for the next number.
    const int position = numberPosition(slot);
    const int count = setBitCount(m_numberPresent);
    std::memmove(&m_numbers[position], &m_numbers[position + 1], sizeof(qint64) * size_t(count - position - 1));
    m_numberPresent &= ~(quint64(1) << slot);
}

// Works like numberEntry, with one difference: a slot's bit may be set while its string is null.
// Such an entry means no value, so readers have to test the text for null and not the bit alone.
QString& ManagedObject::textEntry(int slot)
{
    const quint64 bit = quint64(1) << slot;
    const int position = setBitCount(m_textPresent & (bit - 1));
    if (m_textPresent & bit)
        return m_texts[position];
    // The entries after it move up by one.
    const int count = setBitCount(m_textPresent);
    if (count >= m_textRoom)
        growTextRoom(grownRoom(count, m_entity->textSlots()));
    // Starts from the last entry, so none is overwritten before it has been moved.
    std::move_backward(&m_texts[position], &m_texts[count], &m_texts[count + 1]);
    m_texts[position] = QString();
    m_textPresent |= bit;
    return m_texts[position];
}

// Counts the slots already filled together with those named, so writing these attributes later
// needs no new array. Naming an attribute twice, or one that already has a value, sets the same
// bit again and adds no room. Byte attributes have fixed slots and are passed over.
void ManagedObject::reserveRoomFor(std::span<const int> attributes)
{
    quint64 numbers = m_numberPresent;
    quint64 texts = m_textPresent;
    for (const int attribute : attributes) {
        const AttributeDescription& description = m_entity->attribute(attribute);
        if (description.storage() == ValueStorage::Number)
            numbers |= quint64(1) << description.slot;
        else if (description.storage() == ValueStorage::Text)
            texts |= quint64(1) << description.slot;
    }
    growNumberRoom(setBitCount(numbers));
    growTextRoom(setBitCount(texts));
}

// Brings a scratch object back to its defaults and does nothing for other objects. Relationships
// are taken apart through setObjectAt and removeObjectAt, so that the objects at the other end
// drop their links as well.
void ManagedObject::resetScratchObject()
{
    if (!inScratchContext(*this))
        return;
    const std::vector<RelationshipDescription>& relationships = m_entity->relationships();
    for (int relationship = 0; relationship < int(relationships.size()); ++relationship) {
        if (!relationships[size_t(relationship)].toMany) {
            setObjectAt(relationship, nullptr);
            continue;
        }
        const QSet<ManagedObject*>& members = m_relationships[relationship].many;
        // members refers to the live set, which shrinks with every removal, so the first member is
        // fetched anew each time; an iterator kept across the removal would no longer be valid.
        while (!members.isEmpty())
            removeObjectAt(relationship, *members.cbegin());
    }
    const bool indexed = m_registered && m_context
        && (!m_context->m_integerIndexes.empty() || !m_context->m_presenceIndexes.empty());
    const std::vector<AttributeDescription>& attributes = m_entity->attributes();
    if (indexed) {
        // Through the writes, which keep the context's indexes in step.
        for (int attribute = 0; attribute < int(attributes.size()); ++attribute)
            setValueAt(attribute, QVariant());
    } else {
        // A scratch object's writes record nothing: its values go at once, its entries stay as room.
        m_numberPresent = 0;
        // Texts are set to null and keep their bits, which reads as no value. Numbers have no
        // null, so their bits had to be cleared instead.
        for (int entry = 0; entry < setBitCount(m_textPresent); ++entry)
            m_texts[entry] = QString();
        for (int slot = 0; slot < m_entity->bytesSlots(); ++slot)
            m_bytes[slot] = QByteArray();
    }
    applyDefaultValues();
    // Comes after the defaults, so the hook finds them in place.
    awakeFromInsert();
}

// Takes over a batch of values collected for the same entity. The given mask tells which slots the
// batch speaks about, the present mask whether such a number is set or cleared; slots not given
// stay as they are. A new object with no attribute undo to record takes the short way, which moves
// the texts out of the batch, so its texts must not be read afterwards.
void ManagedObject::fill(ObjectValues& values)
{
    Q_ASSERT(&values.entity() == m_entity);
    if (m_inserted && !attributeUndoRecorder()) {
        fillInserted(values);
        return;
    }
    // given & (given - 1) drops the lowest set bit: 0b1010 visits slot 1, then slot 3.
    for (quint64 given = values.m_numbersGiven; given != 0; given &= given - 1) {
        const int slot = std::countr_zero(given);
        const bool present = values.m_numbersPresent & (quint64(1) << slot);
        writeNumber(values.m_numberAttributes[slot], present ? std::optional<qint64>(values.m_numbers[slot]) : std::nullopt);
    }
    for (quint64 given = values.m_textsGiven; given != 0; given &= given - 1) {
        const int slot = std::countr_zero(given);
        writeText(values.m_textAttributes[slot], values.texts()[slot]);
    }
}

// Does in one pass what separate writes would do: finds the changed slots, notes them for the
// event, then rebuilds the arrays. The notes have to come first, since they read the old values
// from those arrays. No save changes are kept, in line with noteChange, which keeps none for an
// inserted object.
void ManagedObject::fillInserted(ObjectValues& values)
{
    // The context's indexes take the object out with the values it has and back with its new ones.
    const bool indexed =
        m_registered && m_context && (!m_context->m_integerIndexes.empty() || !m_context->m_presenceIndexes.empty());
    if (indexed)
        m_context->indexObject(this, false);

    const quint64 numbersGiven = values.m_numbersGiven;
    // Slots not given keep their state, the others follow the batch. Filled slots 0b0110, given
    // 0b0011 and a batch with only slot 0 set make 0b0101: slot 0 appears, slot 1 goes and slot 2
    // stays.
    const quint64 numbersNow = (m_numberPresent & ~numbersGiven) | values.m_numbersPresent;
    // The exclusive or finds the slots that gain or lose a number; the loop adds those filled on
    // both sides whose bits differ.
    quint64 numbersChanged = (m_numberPresent ^ numbersNow) & numbersGiven;
    for (quint64 both = m_numberPresent & numbersNow & numbersGiven; both != 0; both &= both - 1) {
        const int slot = std::countr_zero(both);
        if (numberIn(slot) != values.m_numbers[slot])
            numbersChanged |= quint64(1) << slot;
    }
    const quint64 textsGiven = values.m_textsGiven;
    quint64 textsGivenValue = 0;
    quint64 textsChanged = 0;
    for (quint64 given = textsGiven; given != 0; given &= given - 1) {
        const int slot = std::countr_zero(given);
        const quint64 bit = quint64(1) << slot;
        const QString& text = values.texts()[slot];
        if (!text.isNull())
            textsGivenValue |= bit;
        if (!(m_textPresent & bit)) {
            if (!text.isNull())
                textsChanged |= bit;
            continue;
        }
        const QString& current = m_texts[setBitCount(m_textPresent & (bit - 1))];
        // QString compares null and empty as equal, so without the null test a cleared text could
        // not be told from one set to an empty string.
        if (current.isNull() != text.isNull() || current != text)
            textsChanged |= bit;
    }
    // A given text that is null loses its bit here, unlike in writeText, where the entry stays and
    // becomes null.
    const quint64 textsNow = (m_textPresent & ~textsGiven) | textsGivenValue;

    // What the insertion's announcement says changed: the same keys, with the same old values
    // (a new object's defaults), that the setters would have noted one by one.
    if ((numbersChanged | textsChanged) != 0 && !inScratchContext(*this)) {
        Tracking& changes = tracking();
        const bool firstOfEvent = !changes.pendingEventChanges;
        if (firstOfEvent)
            changes.pendingEventChanges =
                std::make_unique<KeyChanges>(m_entity->attributes().size() + m_entity->relationships().size());
        KeyChanges& event = *changes.pendingEventChanges;
        // A key's bit is set, and an old value kept only where there was one: most keys of a new
        // object had none, and a value made and dropped for each of them cost more than the rest.
        const auto noteFirst = [&event](int key) {
            // Key 70 is bit 6 of word 1. The result is true only the first time in an event, so
            // the earliest old value is the one that stays.
            quint64& keys = event.changedKeys[size_t(key) / 64];
            const quint64 bit = quint64(1) << (size_t(key) % 64);
            const bool first = !(keys & bit);
            keys |= bit;
            return first;
        };
        for (quint64 changed = numbersChanged; changed != 0; changed &= changed - 1) {
            const int slot = std::countr_zero(changed);
            const int attribute = values.m_numberAttributes[slot];
            if (noteFirst(attribute) && hasNumber(slot))
                event.oldValues.emplace_back(attribute, numberVariant(m_entity->attribute(attribute), numberIn(slot)));
        }
        for (quint64 changed = textsChanged; changed != 0; changed &= changed - 1) {
            const int slot = std::countr_zero(changed);
            const int attribute = values.m_textAttributes[slot];
            if (noteFirst(attribute) && (m_textPresent & (quint64(1) << slot)) && !textIn(slot).isNull())
                event.oldValues.emplace_back(attribute, QVariant(textIn(slot)));
        }
        // The object still has its old values when the context hears of it.
        if (firstOfEvent && m_context)
            m_context->objectWasChanged(this);
    }

    // Each array is made once at its final size, its entries in slot order.
    if (numbersChanged != 0 || numbersNow != m_numberPresent) {
        // Collected aside because the kept numbers are read from m_numbers, the very array the
        // result may be copied into; merging in place could overwrite an entry before it is read.
        qint64 merged[ObjectValues::kSlots];
        int count = 0;
        for (quint64 present = numbersNow; present != 0; present &= present - 1) {
            const int slot = std::countr_zero(present);
            merged[count++] = (numbersGiven & (quint64(1) << slot)) ? values.m_numbers[slot] : numberIn(slot);
        }
        if (count > m_numberRoom) {
            releaseNumbersInBlock();
            m_numbers = std::make_unique<qint64[]>(size_t(count));
            m_numberRoom = quint8(count);
        }
        std::copy_n(merged, count, m_numbers.get());
        m_numberPresent = numbersNow;
        if (m_context)
            m_context->memberChanged(this);
    }
    if (textsNow == m_textPresent) {
        // The same slots are filled before and after, so the strings are replaced where they lie
        // and no array is made.
        for (quint64 changed = textsChanged; changed != 0; changed &= changed - 1) {
            const int slot = std::countr_zero(changed);
            textEntry(slot) = std::move(values.texts()[slot]);
        }
    } else {
        const int count = setBitCount(textsNow);
        auto texts = std::make_unique<QString[]>(size_t(count));
        int entry = 0;
        // Goes through the slots upwards, which gives the order that the positions depend on.
        // Texts not given are moved over from the old array.
        for (quint64 present = textsNow; present != 0; present &= present - 1) {
            const int slot = std::countr_zero(present);
            const quint64 bit = quint64(1) << slot;
            if (textsGiven & bit)
                texts[entry++] = std::move(values.texts()[slot]);
            else
                texts[entry++] = std::move(m_texts[setBitCount(m_textPresent & (bit - 1))]);
        }
        // Possible only now: until the loop has ended, the old array is still being read.
        releaseTextsInBlock();
        m_texts = std::move(texts);
        m_textRoom = quint8(count);
        m_textPresent = textsNow;
    }

    if (indexed)
        m_context->indexObject(this, true);
}

// Loads the model's defaults into the slots without going through the writes that note changes. A
// number default that is null or invalid leaves its slot without a value.
void ManagedObject::applyDefaultValues()
{
    for (const int attribute : m_entity->attributesWithDefaults()) {
        const AttributeDescription& description = m_entity->attribute(attribute);
        switch (description.storage()) {
        case ValueStorage::Number:
            if (const std::optional<qint64> bits = numberBits(description, description.defaultValue))
                loadNumber(description.slot, *bits);
            break;
        case ValueStorage::Text:
            loadText(description.slot, description.defaultValue.toString());
            break;
        case ValueStorage::Bytes:
            loadBytes(description.slot, description.defaultValue.toByteArray());
            break;
        }
    }
}

namespace {

// Builds the URI from the store's identifier as host and the entity's name and number as path. The
// callers put the number's kind in front of it: "t" for a temporary one, "p" for a row.
QUrl objectURI(const ManagedObject& object, const QString& number)
{
    QUrl url;
    url.setScheme(QStringLiteral("x-quexel-store"));
    // Objects of scratch contexts get URIs that no store resolves.
    const PersistentStore* store = object.context() ? object.context()->store() : nullptr;
    url.setHost(store ? store->identifier() : QStringLiteral("scratch"));
    url.setPath(QLatin1Char('/') + object.entity().name() + QLatin1Char('/') + number);
    return url;
}

} // namespace

// The permanent URI is built once and kept. The temporary one is made anew at each call, so it is
// not handed out any more once the object has a row number.
QUrl ManagedObject::objectID() const
{
    if (m_rowID <= 0)
        return objectURI(*this, QStringLiteral("t%1").arg(tempID()));
    if (m_permanentID.isEmpty())
        m_permanentID = objectURI(*this, QStringLiteral("p%1").arg(m_rowID));
    return m_permanentID;
}

bool ManagedObject::isNamedBy(const QUrl& uri) const
{
    if (!uri.isValid() || uri.scheme() != QLatin1String("x-quexel-store"))
        return false;
    // While tempID is kept, an object that already has a row still answers to its temporary URI,
    // so one taken before the save goes on matching.
    return uri == objectID() || (tempID() > 0 && uri == objectURI(*this, QStringLiteral("t%1").arg(tempID())));
}

// Looks for an attribute first, then for a relationship. An unknown key and a missing value both
// give an invalid variant. A to-many relationship comes as a list whose order is that of the set,
// which means it has no defined order.
QVariant ManagedObject::value(const QString& key) const
{
    const int attribute = m_entity->attributeIndex(key);
    if (attribute >= 0)
        return valueAt(attribute);
    const int relationship = m_entity->relationshipIndex(key);
    if (relationship >= 0) {
        if (m_entity->relationship(relationship).toMany)
            return objectListVariant(objectsAt(relationship));
        ManagedObject* target = objectAt(relationship);
        return target ? QVariant::fromValue(target) : QVariant();
    }
    return {};
}

// An unknown key is ignored. A to-many relationship is changed by difference: going from A, B to
// B, C removes A and adds C, while B is left alone and causes no change.
void ManagedObject::setValue(const QString& key, const QVariant& newValue)
{
    const int attribute = m_entity->attributeIndex(key);
    if (attribute >= 0) {
        setValueAt(attribute, newValue);
        return;
    }
    const int relationship = m_entity->relationshipIndex(key);
    if (relationship < 0)
        return;
    if (!m_entity->relationship(relationship).toMany) {
        setObjectAt(relationship, newValue.value<ManagedObject*>());
        return;
    }
    const QList<ManagedObject*> wanted = newValue.value<QList<ManagedObject*>>();
    const QSet<ManagedObject*> wantedSet(wanted.begin(), wanted.end());
    // Held by value, because the removals below change the object's own set during the loop.
    const QSet<ManagedObject*> current = objectsAt(relationship);
    for (ManagedObject* target : current)
        if (!wantedSet.contains(target))
            removeObjectAt(relationship, target);
    for (ManagedObject* target : wanted)
        addObjectAt(relationship, target);
}

bool ManagedObject::hasValue(const QString& key) const
{
    const int attribute = m_entity->attributeIndex(key);
    if (attribute >= 0)
        return hasValueAt(attribute);
    const int relationship = m_entity->relationshipIndex(key);
    if (relationship < 0)
        return false;
    return m_entity->relationship(relationship).toMany ? !objectsAt(relationship).isEmpty()
                                                       : objectAt(relationship) != nullptr;
}

// A value counts as missing when it is null. An empty text or empty bytes that are not null do
// count as a value.
bool ManagedObject::hasValueAt(int attribute) const
{
    const AttributeDescription& description = m_entity->attribute(attribute);
    switch (description.storage()) {
    case ValueStorage::Number:
        return hasNumber(description.slot);
    case ValueStorage::Text:
        return !textIn(description.slot).isNull();
    case ValueStorage::Bytes:
        return !m_bytes[description.slot].isNull();
    }
    return false;
}

// A missing number reads as 0, so a caller that has to tell it from a stored 0 must ask
// hasValueAt. A double loses its fraction: 2.9 gives 2.
qint64 NumberRecord::integerAt(const AttributeDescription& attribute) const
{
    if (!has(attribute.slot))
        return 0;
    const qint64 value = bitsIn(attribute.slot);
    return attribute.holdsDoubleBits() ? qint64(bitsDouble(value)) : value;
}

double NumberRecord::doubleAt(const AttributeDescription& attribute) const
{
    if (!has(attribute.slot))
        return 0.0;
    const qint64 value = bitsIn(attribute.slot);
    return attribute.holdsDoubleBits() ? bitsDouble(value) : double(value);
}

qint64 ManagedObject::integerAt(int attribute) const
{
    return numberRecord().integerAt(m_entity->attribute(attribute));
}

double ManagedObject::doubleAt(int attribute) const
{
    return numberRecord().doubleAt(m_entity->attribute(attribute));
}

QString ManagedObject::stringAt(int attribute) const
{
    return textIn(m_entity->attribute(attribute).slot);
}

QDateTime ManagedObject::dateAt(int attribute) const
{
    // Without this test a missing date would read as 0.0 and come out as the first of January
    // 1970.
    if (!hasValueAt(attribute))
        return {};
    return dateFromSeconds(doubleAt(attribute));
}

QByteArray ManagedObject::bytesAt(int attribute) const
{
    return m_bytes[m_entity->attribute(attribute).slot];
}

QVariant ManagedObject::valueAt(int attribute) const
{
    const AttributeDescription& description = m_entity->attribute(attribute);
    switch (description.storage()) {
    case ValueStorage::Number:
        if (!hasNumber(description.slot))
            return {};
        return numberVariant(description, numberIn(description.slot));
    case ValueStorage::Text:
        if (const QString& text = textIn(description.slot); !text.isNull())
            return text;
        return {};
    case ValueStorage::Bytes:
        return m_bytes[description.slot].isNull() ? QVariant() : QVariant(m_bytes[description.slot]);
    }
    return {};
}

void ManagedObject::setIntegerAt(int attribute, std::optional<qint64> newValue)
{
    const AttributeDescription& description = m_entity->attribute(attribute);
    // writeNumber takes stored bits as they are, so an integer for a double or date attribute is
    // converted first. The plain integer 1 would be read back as a tiny fraction instead of 1.0.
    if (description.holdsDoubleBits())
        writeNumber(attribute, newValue ? std::optional<qint64>(doubleBits(double(*newValue))) : std::nullopt);
    else
        writeNumber(attribute, newValue);
}

// No value clears the attribute. For an integer attribute the fraction is cut off, so 2.9 is
// stored as 2.
void ManagedObject::setDoubleAt(int attribute, std::optional<double> newValue)
{
    const AttributeDescription& description = m_entity->attribute(attribute);
    if (!newValue)
        writeNumber(attribute, std::nullopt);
    else if (description.holdsDoubleBits())
        writeNumber(attribute, doubleBits(*newValue));
    else
        writeNumber(attribute, qint64(*newValue));
}

void ManagedObject::setBoolAt(int attribute, std::optional<bool> newValue)
{
    setIntegerAt(attribute, newValue ? std::optional<qint64>(*newValue ? 1 : 0) : std::nullopt);
}

void ManagedObject::setStringAt(int attribute, const QString& newValue)
{
    writeText(attribute, newValue);
}

void ManagedObject::setDateAt(int attribute, const QDateTime& newValue)
{
    // Dates are seconds with the milliseconds as fraction: 1500 milliseconds become 1.5. An
    // invalid date clears the attribute.
    setDoubleAt(attribute, newValue.isValid() ? std::optional<double>(double(newValue.toMSecsSinceEpoch()) / 1000.0)
                                              : std::nullopt);
}

void ManagedObject::setBytesAt(int attribute, const QByteArray& newValue)
{
    writeBytes(attribute, newValue);
}

// An invalid or null variant clears the attribute; the others are converted to its storage kind
// before they are written.
void ManagedObject::setValueAt(int attribute, const QVariant& newValue)
{
    const AttributeDescription& description = m_entity->attribute(attribute);
    switch (description.storage()) {
    case ValueStorage::Number:
        writeNumber(attribute, numberBits(description, newValue));
        break;
    case ValueStorage::Text:
        writeText(attribute, newValue.isValid() && !newValue.isNull() ? newValue.toString() : QString());
        break;
    case ValueStorage::Bytes:
        writeBytes(attribute, newValue.isValid() && !newValue.isNull() ? newValue.toByteArray() : QByteArray());
        break;
    }
}

// Objects of the same entity share their slot layout, so the stored bits or text can be copied
// without a variant in between. Otherwise the value is converted for this object's type, with the
// same attribute index used on both sides.
void ManagedObject::copyValueAt(int attribute, const ManagedObject& source)
{
    if (source.m_entity != m_entity) {
        setValueAt(attribute, source.valueAt(attribute));
        return;
    }
    const AttributeDescription& description = m_entity->attribute(attribute);
    switch (description.storage()) {
    case ValueStorage::Number: {
        const bool present = source.hasNumber(description.slot);
        writeNumber(attribute, present ? std::optional<qint64>(source.numberIn(description.slot)) : std::nullopt);
        break;
    }
    case ValueStorage::Text:
        writeText(attribute, source.textIn(description.slot));
        break;
    case ValueStorage::Bytes:
        writeBytes(attribute, source.m_bytes[description.slot]);
        break;
    }
}

// Expects bits already in the attribute's stored form, or none to clear it. Both the noted change
// and the undo action need the old bits, which is why they are read before the entry is touched.
void ManagedObject::writeNumber(int attribute, std::optional<qint64> bits)
{
    const AttributeDescription& description = m_entity->attribute(attribute);
    const bool present = hasNumber(description.slot);
    if (present == bits.has_value() && (!present || numberIn(description.slot) == *bits))
        return;
    const std::optional<qint64> oldBits = present ? std::optional<qint64>(numberIn(description.slot)) : std::nullopt;
    // A scratch object's changes are neither announced, saved nor undone: its old value is not kept.
    const bool scratch = inScratchContext(*this);
    if (!scratch)
        noteChange(attribute, present ? numberVariant(description, *oldBits) : QVariant());
    if (bits)
        numberEntry(description.slot) = *bits;
    else
        removeNumber(description.slot);
    // The integer indexes are not told of doubles and dates, whose bits are not integers.
    if (m_registered && m_context && !m_context->m_integerIndexes.empty() && !description.holdsDoubleBits())
        m_context->integerChanged(this, attribute, oldBits, bits);
    // Changing 3 to 4 does not concern the presence indexes; they hear of a value that appears or
    // goes.
    if (m_registered && m_context && !m_context->m_presenceIndexes.empty() && present != bits.has_value())
        m_context->presenceChanged(this, attribute, bits.has_value());
    if (m_context)
        m_context->memberChanged(this);
    // The action writes the old bits back through this same method, so undoing also notes the
    // change and updates the indexes, and registers the opposite write if a recorder is active
    // then.
    if (UndoManager* undo = scratch ? nullptr : attributeUndoRecorder())
        undo->registerUndo([self = ObjectHandle<ManagedObject>(this), attribute, oldBits] { self->writeNumber(attribute, oldBits); });
}

void ManagedObject::writeText(int attribute, const QString& text)
{
    const AttributeDescription& description = m_entity->attribute(attribute);
    const QString& current = textIn(description.slot);
    // Null and empty texts compare equal, so both tests are needed: going from null to an empty
    // text is a change.
    if (current.isNull() == text.isNull() && current == text)
        return;
    const bool wasNull = current.isNull();
    // A scratch object's changes are neither announced, saved nor undone: its old text is not kept.
    const bool scratch = inScratchContext(*this);
    // A copy, since current refers to the entry that is about to be overwritten.
    const QString oldText = scratch ? QString() : current;
    if (!scratch)
        noteChange(attribute, wasNull ? QVariant() : QVariant(oldText));
    QString newText = text; // `text` may be one of this object's own entries, which the next line can move
    textEntry(description.slot) = std::move(newText);
    if (m_registered && m_context && !m_context->m_presenceIndexes.empty() && wasNull != text.isNull())
        m_context->presenceChanged(this, attribute, !text.isNull());
    if (UndoManager* undo = scratch ? nullptr : attributeUndoRecorder())
        undo->registerUndo([self = ObjectHandle<ManagedObject>(this), attribute, oldText] { self->writeText(attribute, oldText); });
}

void ManagedObject::writeBytes(int attribute, const QByteArray& bytes)
{
    const AttributeDescription& description = m_entity->attribute(attribute);
    // Byte slots have a fixed place, so this reference stays valid through the write, unlike one
    // to a number or text entry.
    QByteArray& slot = m_bytes[description.slot];
    if (slot.isNull() == bytes.isNull() && slot == bytes)
        return;
    const QByteArray oldBytes = slot;
    noteChange(attribute, oldBytes.isNull() ? QVariant() : QVariant(oldBytes));
    slot = bytes;
    if (m_registered && m_context && !m_context->m_presenceIndexes.empty() && oldBytes.isNull() != bytes.isNull())
        m_context->presenceChanged(this, attribute, !bytes.isNull());
    if (UndoManager* undo = attributeUndoRecorder())
        undo->registerUndo([self = ObjectHandle<ManagedObject>(this), attribute, oldBytes] { self->writeBytes(attribute, oldBytes); });
}

// Changes this end of the link alone. Callers such as setObjectAt take care of the other end; used
// by itself it would leave a link that just one object knows of. Each end registers its own undo
// action, so undoing restores both without the link methods.
void ManagedObject::writeOne(int relationship, ManagedObject* target)
{
    if (m_entity->relationship(relationship).toMany)
        return; // the slot holds a set
    RelationshipSlot& slot = m_relationships[relationship];
    if (slot.one == target)
        return;
    ManagedObject* old = slot.one;
    noteChange(relationshipKey(relationship), old ? QVariant::fromValue(old) : QVariant());
    slot.one = target;
    if (UndoManager* undo = undoRecorder())
        undo->registerUndo([self = ObjectHandle<ManagedObject>(this), relationship, old = ObjectHandle<ManagedObject>(old)] {
            self->writeOne(relationship, old);
        });
}

// The counterpart of writeOne for a set: it adds or removes one member at this end alone and
// returns when the member is already as wanted. The undo action makes the same call with add
// reversed.
void ManagedObject::writeMany(int relationship, ManagedObject* target, bool add)
{
    if (!m_entity->relationship(relationship).toMany)
        return; // the slot holds one target
    RelationshipSlot& slot = m_relationships[relationship];
    if (slot.many.contains(target) == add)
        return;
    if (!inScratchContext(*this)) {
        // The old members are not copied: the deltas say what they were.
        noteChange(relationshipKey(relationship), QVariant());
        // noteChange has just made sure that these records exist. For an inserted object it makes
        // no save record, hence the test below.
        m_tracking->pendingEventChanges->manyDeltas[relationship].record(target, add);
        if (!m_inserted)
            m_tracking->saveChanges->manyDeltas[relationship].record(target, add);
    }
    if (add)
        slot.many.insert(target);
    else
        slot.many.remove(target);
    if (m_context)
        m_context->membersChanged(this);
    if (UndoManager* undo = undoRecorder())
        undo->registerUndo([self = ObjectHandle<ManagedObject>(this), relationship, target = ObjectHandle<ManagedObject>(target), add] {
            self->writeMany(relationship, target, !add);
        });
}

ManagedObject* ManagedObject::objectAt(int relationship) const
{
    return m_entity->relationship(relationship).toMany ? nullptr : m_relationships[relationship].one;
}

// Refers to the live set, so a caller that changes the relationship while going through it needs a
// copy. A to-one relationship gives a shared empty set.
const QSet<ManagedObject*>& ManagedObject::objectsAt(int relationship) const
{
    static const QSet<ManagedObject*> none;
    return m_entity->relationship(relationship).toMany ? m_relationships[relationship].many : none;
}

// Makes target point back at this object, once this object's own end has been written. If A holds
// X and X is added to B, X still points at A here: A drops X from its set, then X is pointed at B.
// Without that step A and B would both claim X.
void ManagedObject::linkInverse(int relationship, ManagedObject* target)
{
    const RelationshipDescription& description = m_entity->relationship(relationship);
    const RelationshipDescription& inverse = target->m_entity->relationship(description.inverseIndex);
    if (inverse.toMany) {
        target->writeMany(description.inverseIndex, this, true);
        return;
    }
    // A to-one inverse: the target leaves whatever it pointed at before.
    ManagedObject* previous = target->objectAt(description.inverseIndex);
    if (previous && previous != this) {
        if (description.toMany)
            previous->writeMany(relationship, target, false);
        else
            previous->writeOne(relationship, nullptr);
    }
    target->writeOne(description.inverseIndex, this);
}

void ManagedObject::unlinkInverse(int relationship, ManagedObject* target)
{
    const RelationshipDescription& description = m_entity->relationship(relationship);
    const RelationshipDescription& inverse = target->m_entity->relationship(description.inverseIndex);
    // A to-one inverse is cleared only if it still points here, so a target already linked
    // elsewhere keeps its new link.
    if (inverse.toMany)
        target->writeMany(description.inverseIndex, this, false);
    else if (target->objectAt(description.inverseIndex) == this)
        target->writeOne(description.inverseIndex, nullptr);
}

void ManagedObject::setObjectAt(int relationship, ManagedObject* target)
{
    ManagedObject* old = objectAt(relationship);
    if (old == target)
        return;
    // The old target is released while this object still points at it; then comes the new pointer
    // and last its inverse. At the end both sides agree.
    if (old)
        unlinkInverse(relationship, old);
    writeOne(relationship, target);
    if (target)
        linkInverse(relationship, target);
}

void ManagedObject::addObjectAt(int relationship, ManagedObject* target)
{
    // Null and existing members are passed over, so adding twice leaves no second note and no
    // second undo action.
    if (!target || objectsAt(relationship).contains(target))
        return;
    writeMany(relationship, target, true);
    linkInverse(relationship, target);
}

// Adds many members at once, noting the relationship a single time and entering them straight into
// the set. This registers no undo, so with an active recorder the targets go one by one through
// addObjectAt. Null, duplicate and existing targets are skipped.
void ManagedObject::addObjectsAt(int relationship, std::span<ManagedObject* const> targets)
{
    if (!m_entity->relationship(relationship).toMany || undoRecorder()) {
        for (ManagedObject* target : targets)
            addObjectAt(relationship, target);
        return;
    }
    QSet<ManagedObject*>& members = m_relationships[relationship].many;
    members.reserve(members.size() + qsizetype(targets.size()));
    const bool recorded = !inScratchContext(*this);
    ManyDelta* eventDelta = nullptr;
    ManyDelta* saveDelta = nullptr;
    bool added = false;
    for (ManagedObject* target : targets) {
        if (!target || members.contains(target))
            continue;
        added = true;
        // Noted at the first real addition, so a call that adds nothing leaves no change behind.
        // The delta pointers stay valid because the loop makes no entry for another relationship.
        if (recorded && !eventDelta) {
            noteChange(relationshipKey(relationship), QVariant());
            eventDelta = &m_tracking->pendingEventChanges->manyDeltas[relationship];
            eventDelta->added.reserve(eventDelta->added.size() + qsizetype(targets.size()));
            if (!m_inserted)
                saveDelta = &m_tracking->saveChanges->manyDeltas[relationship];
        }
        members.insert(target);
        if (eventDelta)
            eventDelta->record(target, true);
        if (saveDelta)
            saveDelta->record(target, true);
    }
    if (!added)
        return;
    if (m_context)
        m_context->membersChanged(this);
    // A target that was a member already points back here, which leaves its link as it is.
    for (ManagedObject* target : targets)
        if (target)
            linkInverse(relationship, target);
}

void ManagedObject::removeObjectAt(int relationship, ManagedObject* target)
{
    if (!target || !objectsAt(relationship).contains(target))
        return;
    writeMany(relationship, target, false);
    unlinkInverse(relationship, target);
}

// Has to be called before the new value is stored. The event and the save have separate records
// because they end at different times: a key already noted for the save may be new to the next
// event. An inserted object gets no save record.
void ManagedObject::noteChange(int keyIndex, const QVariant& oldValue)
{
    if (inScratchContext(*this))
        return;
    Tracking& changes = tracking();
    const size_t keys = m_entity->attributes().size() + m_entity->relationships().size();
    const bool firstOfEvent = !changes.pendingEventChanges;
    if (firstOfEvent)
        changes.pendingEventChanges = std::make_unique<KeyChanges>(keys);
    changes.pendingEventChanges->note(keyIndex, oldValue);
    if (!m_inserted) {
        if (!changes.saveChanges)
            changes.saveChanges = std::make_unique<KeyChanges>(keys);
        changes.saveChanges->note(keyIndex, oldValue);
    }
    // The context needs to hear of an object once per event: after its first change it holds the
    // object for the announcement, and for the save while the object is marked inserted or updated
    // (a save that ends in between clears that mark).
    if (m_context && (firstOfEvent || !(m_inserted || m_updated)))
        m_context->objectWasChanged(this);
}

// The first old value stays: changing 3 to 4 and then 5 keeps 3. A key without an old value gets
// its bit but no list entry, and oldValue then returns an invalid variant.
void ManagedObject::KeyChanges::note(int key, const QVariant& oldValue)
{
    if (changed(size_t(key)))
        return;
    changedKeys[size_t(key) / 64] |= quint64(1) << (size_t(key) % 64);
    if (!oldValue.isValid())
        return;
    // A merged server item changes several values at once: room for them at the first, instead of
    // growing the list value by value.
    if (oldValues.empty())
        oldValues.reserve(8);
    oldValues.emplace_back(key, oldValue);
}

QVariant ManagedObject::KeyChanges::oldValue(int key) const
{
    for (const auto& [changedKey, value] : oldValues)
        if (changedKey == key)
            return value;
    return QVariant();
}

// Opposite changes cancel out: removing X and adding it again leaves both sets empty, so the delta
// is the net difference from the start.
void ManagedObject::ManyDelta::record(ManagedObject* target, bool add)
{
    QSet<ManagedObject*>& undone = add ? removed : added;
    if (!undone.remove(target))
        (add ? added : removed).insert(target);
}

// Works back from the present members: now B and C, with C added and A removed, gives A and B.
QSet<ManagedObject*> ManagedObject::ManyDelta::before(const QSet<ManagedObject*>& now) const
{
    QSet<ManagedObject*> members = now;
    members.subtract(added);
    members.unite(removed);
    return members;
}

const ManagedObject::ManyDelta* ManagedObject::manyChangesSinceSave(int relationship) const
{
    const KeyChanges* changes = saveChanges();
    if (!changes)
        return nullptr;
    const auto found = changes->manyDeltas.constFind(relationship);
    return found == changes->manyDeltas.cend() ? nullptr : &*found;
}

// Maps the names of changed keys to their old values. Old attribute and to-one values were kept,
// while old members of a to-many are worked out from the present set; later is a newer record
// whose changes lie on top of those asked for.
QVariantHash ManagedObject::changesHash(const KeyChanges& changes, const KeyChanges* later) const
{
    QVariantHash hash;
    const size_t attributes = m_entity->attributes().size();
    const size_t keys = attributes + m_entity->relationships().size();
    for (size_t i = 0; i < keys; ++i) {
        if (!changes.changed(i))
            continue;
        if (i < attributes) {
            hash.insert(m_entity->attributes()[i].name, changes.oldValue(int(i)));
            continue;
        }
        const int relationship = int(i - attributes);
        const RelationshipDescription& description = m_entity->relationship(relationship);
        if (!description.toMany) {
            hash.insert(description.name, changes.oldValue(int(i)));
            continue;
        }
        QSet<ManagedObject*> members = objectsAt(relationship);
        // The newest record is undone first. If X was added in the event being delivered and
        // removed since, the set goes from empty to X and back to empty, the state before the
        // event.
        for (const KeyChanges* stage : {later, &changes}) {
            if (!stage)
                continue;
            const auto delta = stage->manyDeltas.constFind(relationship);
            if (delta != stage->manyDeltas.cend())
                members = delta->before(members);
        }
        hash.insert(description.name, objectListVariant(members));
    }
    return hash;
}

// While changes are being delivered, the record under delivery counts and newer pending changes
// are used just to work back to its old members. An object that has no part in the delivery
// reports nothing, even if changes are already pending for it.
QVariantHash ManagedObject::changedValuesForCurrentEvent() const
{
    if (m_tracking && m_tracking->deliveringEventChanges)
        return changesHash(*m_tracking->deliveringEventChanges, pendingEventChanges());
    if (m_context && m_context->m_delivering)
        return {};
    return pendingEventChanges() ? changesHash(*pendingEventChanges(), nullptr) : QVariantHash();
}

bool ManagedObject::hasChangesForCurrentEvent() const
{
    return !changedValuesForCurrentEvent().isEmpty();
}

// Picks the record by the same rules as changedValuesForCurrentEvent without building a hash, so
// the two must be kept in step.
const ManagedObject::KeyChanges* ManagedObject::currentEventChanges() const
{
    if (m_tracking && m_tracking->deliveringEventChanges)
        return m_tracking->deliveringEventChanges.get();
    if (m_context && m_context->m_delivering)
        return nullptr;
    return pendingEventChanges();
}

// An index outside the entity's attributes, such as -1 for an unknown name, gives false.
bool ManagedObject::attributeChangedForCurrentEvent(int attribute) const
{
    const KeyChanges* changes = currentEventChanges();
    return changes && attribute >= 0 && size_t(attribute) < m_entity->attributes().size()
        && changes->changed(size_t(attribute));
}

bool ManagedObject::relationshipChangedForCurrentEvent(int relationship) const
{
    const KeyChanges* changes = currentEventChanges();
    if (!changes || relationship < 0 || size_t(relationship) >= m_entity->relationships().size())
        return false;
    // A to-many counts as changed once it has a delta, even if its additions and removals have
    // cancelled out since.
    if (m_entity->relationship(relationship).toMany)
        return changes->manyDeltas.contains(relationship);
    return changes->changed(size_t(relationshipKey(relationship)));
}

// Tells whether an attribute or a to-one relationship changed; to-many changes alone do not count.
// Without a save record the answer is true, which covers inserted objects, as noteChange keeps no
// such record for them.
bool ManagedObject::ownRowChangedSinceSave() const
{
    const KeyChanges* changes = saveChanges();
    if (!changes)
        return true;
    const size_t attributes = m_entity->attributes().size();
    const size_t keys = attributes + m_entity->relationships().size();
    for (size_t key = 0; key < keys; ++key)
        if (changes->changed(key) && (key < attributes || !m_entity->relationship(int(key - attributes)).toMany))
            return true;
    return false;
}

// Old values since the last save. An inserted object has no save record, so its hash is empty.
QVariantHash ManagedObject::changedValues() const
{
    const KeyChanges* changes = saveChanges();
    return changes ? changesHash(*changes, nullptr) : QVariantHash();
}

void ManagedObject::clearSaveChanges()
{
    if (!m_tracking)
        return;
    m_tracking->saveChanges.reset();
    releaseIdleTracking();
}

ManagedObject::Tracking& ManagedObject::tracking()
{
    if (!m_tracking)
        m_tracking = std::make_unique<Tracking>();
    return *m_tracking;
}

// Frees the tracking data once nothing in it is needed. A temporary ID or an undo step mark keeps
// it alive, since dropping it would lose them along with the empty change records.
void ManagedObject::releaseIdleTracking()
{
    if (m_tracking && !m_tracking->pendingEventChanges && !m_tracking->deliveringEventChanges && !m_tracking->saveChanges
        && m_tracking->tempID == 0 && m_tracking->madeInUndoStep == 0)
        m_tracking.reset();
}
