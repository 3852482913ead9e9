#pragma once

#include "platform/EntityDescription.h"

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantHash>

#include <bit>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class ManagedObject;
class ObjectContext;
class ObjectValues;
class UndoManager;

// How many bits of a mask are set. Without the processor's own count instruction in the build's
// target, std::popcount is a library call: a hot read of a value (a filter over every object)
// counts once per value, so the count is done inline here.
inline int setBitCount(quint64 bits)
{
#if defined(__POPCNT__)
    return std::popcount(bits);
#else
    bits = bits - ((bits >> 1) & 0x5555555555555555ULL);
    bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
    bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
    return int((bits * 0x0101010101010101ULL) >> 56);
#endif
}

// The numbers an object holds (its number, boolean, double and date attributes), as it keeps
// them: which of its entity's number slots hold one, and their bits in slot order. A copy of the
// bits reads as the object did when they were copied.
struct NumberRecord
{
    quint64 present = 0;
    const qint64* bits = nullptr;

    bool has(int slot) const { return present & (quint64(1) << slot); }
    // How many numbers the record holds: its bits are that long.
    int count() const { return setBitCount(present); }
    // The bits of a present number.
    qint64 bitsIn(int slot) const { return bits[setBitCount(present & ((quint64(1) << slot) - 1))]; }
    // A number attribute's value as ManagedObject::integerAt and doubleAt read it: 0 when absent.
    qint64 integerAt(const AttributeDescription& attribute) const;
    double doubleAt(const AttributeDescription& attribute) const;
};

// What an object shares with the handles to it (ObjectHandle): the object while it exists, and how
// many handles keep it.
struct ObjectGuard
{
    ManagedObject* object = nullptr;
    int retains = 0;
};

// One object of the store. Subclasses add typed accessors over the generic storage. The context
// owns every object. A deleted object stays in memory until its deletion is saved and nothing keeps
// it any more: whoever keeps an object across saves holds an ObjectHandle (or its URI), so a pointer
// kept that way never dangles; a deleted object reports isDeleted().
class ManagedObject
{
public:
    virtual ~ManagedObject();
    ManagedObject(const ManagedObject&) = delete;
    ManagedObject& operator=(const ManagedObject&) = delete;

    const EntityDescription& entity() const { return *m_entity; }
    ObjectContext* context() const { return m_context; }

    // A URI that names this object in its store; temporary until the object's first save (it
    // lasts from the moment that save begins, whether it succeeds or not).
    QUrl objectID() const;
    // Whether the URI names this object: its ID, or the temporary ID it had before its first save.
    bool isNamedBy(const QUrl& uri) const;
    bool hasTemporaryID() const { return m_rowID <= 0; }
    qint64 rowID() const { return m_rowID; }

    // The object's place among the live objects of its entity (ObjectContext::objectsOfEntity).
    int listPosition() const { return m_listPosition; }

    // The object was made in the undo step being recorded, and undoing that step takes it away
    // (into the trash, or out of the store). Its attributes set later in the same step record no
    // undo of their own, so that the undone object keeps what the user gave it (its title, above
    // all) and the redo brings it back as it was.
    void setMadeInRecordingUndoStep();

    bool isInserted() const { return m_inserted; }
    bool isUpdated() const { return m_updated; }
    bool isDeleted() const { return m_deleted; }

    // Generic access by key. Attributes read as an invalid QVariant when absent; a to-one
    // relationship reads as a ManagedObject*, a to-many one as a QList<ManagedObject*>.
    virtual QVariant value(const QString& key) const;
    // Sets through the subclass's own setter where it has one (so coupled setters apply).
    virtual void setValue(const QString& key, const QVariant& value);
    bool hasValue(const QString& key) const;

    // Attribute access by index.
    bool hasValueAt(int attribute) const;
    // Every number the object holds at once, for a copy kept beside the object.
    NumberRecord numberRecord() const { return {m_numberPresent, m_numbers.get()}; }
    qint64 integerAt(int attribute) const;
    double doubleAt(int attribute) const;
    bool boolAt(int attribute) const { return integerAt(attribute) != 0; }
    QString stringAt(int attribute) const;
    // The stored text itself, without a copy (a null string when absent), for a reader of many
    // texts at once; it lasts until the attribute is set again.
    const QString& textAt(int attribute) const { return textIn(m_entity->attribute(attribute).slot); }
    QDateTime dateAt(int attribute) const;
    QByteArray bytesAt(int attribute) const;
    QVariant valueAt(int attribute) const;

    void setIntegerAt(int attribute, std::optional<qint64> value);
    void setDoubleAt(int attribute, std::optional<double> value);
    void setBoolAt(int attribute, std::optional<bool> value);
    void setStringAt(int attribute, const QString& value); // a null string clears
    void setDateAt(int attribute, const QDateTime& value);  // an invalid date clears
    void setBytesAt(int attribute, const QByteArray& value); // a null array clears
    void setValueAt(int attribute, const QVariant& value);
    // The same as setValueAt(attribute, source.valueAt(attribute)) for a source of the same entity,
    // without the detour through a QVariant (merges copy every attribute of an item).
    void copyValueAt(int attribute, const ManagedObject& source);
    // Makes room at once for values about to be given to these attributes, so that an object
    // filled value by value (a fresh one from a server reply) does not grow its arrays for each
    // of them. It gives no value: the attributes read as absent until set.
    void reserveRoomFor(std::span<const int> attributes);
    // Gives an object of a scratch context the state it had when inserted (its entity's default
    // values, no others, no related objects) and keeps the room of its arrays, so that one scratch
    // object can take the items of a server reply one after the other instead of one object per
    // item. Does nothing to an object of a main context.
    void resetScratchObject();
    // Gives the object every value gathered in `values` at once, as their setters would one by one:
    // the same values, and change notices naming the same keys with the same old values. An object
    // not yet in the store, whose own edits no undo records, takes them as part of its insertion:
    // its arrays are made once, and there is no undo or change record per key, since what undoes
    // or announces the insertion covers the object whole. Any other object takes them key by key.
    void fill(ObjectValues& values);

    // Relationships by index; the inverse side is kept in step.
    ManagedObject* objectAt(int relationship) const;
    void setObjectAt(int relationship, ManagedObject* target);
    const QSet<ManagedObject*>& objectsAt(int relationship) const;
    void addObjectAt(int relationship, ManagedObject* target);
    // The same as addObjectAt for each of the targets, in one step: the set of members grows once
    // to its new size, and the change is noted once for all of them (a merge links a project's
    // hundreds of new items at once). While undo is recorded, each link is recorded on its own.
    void addObjectsAt(int relationship, std::span<ManagedObject* const> targets);
    void removeObjectAt(int relationship, ManagedObject* target);

    // The keys changed in the change event being processed (or, outside delivery, since the last
    // one), each with its value before the change.
    QVariantHash changedValuesForCurrentEvent() const;
    bool hasChangesForCurrentEvent() const;
    // Whether one attribute, or one relationship, is among those changes: an observer that cares
    // for a few keys asks this, without reading every old value (a to-many relationship's would
    // list all its members).
    bool attributeChangedForCurrentEvent(int attribute) const;
    bool relationshipChangedForCurrentEvent(int relationship) const;
    // The keys changed since the last save, each with its value when last saved.
    QVariantHash changedValues() const;
    // The members added to and taken from a to-many relationship since some moment. What it held
    // then is (now - added) + removed: a change of one member costs the same however many the
    // relationship holds.
    struct ManyDelta
    {
        QSet<ManagedObject*> added;
        QSet<ManagedObject*> removed;
        void record(ManagedObject* target, bool add);
        QSet<ManagedObject*> before(const QSet<ManagedObject*>& now) const;
    };
    // What changed in a to-many relationship since the last save; nothing when it did not change
    // or the object was never saved.
    const ManyDelta* manyChangesSinceSave(int relationship) const;
    // Whether a change since the last save touches what the object's own row holds: an attribute
    // or a to-one relationship. A to-many relationship lives in a join table or in the rows of the
    // other side. An object with no recorded changes counts as changed.
    bool ownRowChangedSinceSave() const;

    // Hooks of the object's life.
    virtual void awakeFromInsert() {}
    virtual void awakeFromFetch() {}
    virtual void willSave() {}
    virtual void didTurnIntoFault() {}

protected:
    ManagedObject() = default;

private:
    friend class ObjectContext;
    friend class ObjectHandleBase;
    friend class PersistentStore;
    friend class Predicate; // reads numbers directly in prepared comparisons

    // A to-one relationship holds its target, a to-many one its members, never both: the object
    // starts the set of each to-many slot and ends it (initialize, destructor).
    union RelationshipSlot {
        ManagedObject* one;
        QSet<ManagedObject*> many;
        RelationshipSlot() : one(nullptr) {}
        ~RelationshipSlot() {}
    };

    // Makes the object's relationship slots. An object loaded from a row also gets here the entries
    // of the numbers (texts) its row holds, in these slots, marked present: the loader fills them.
    // All of them are made in one block with the slots, as an object has a few such arrays and a
    // store loads a hundred thousand objects: each array of its own cost a heap block's header and
    // rounding, and the texts' array the count that delete[] keeps. An array that later outgrows
    // its entries moves to a block of its own; the first block goes with the object.
    void initialize(const EntityDescription& entity, ObjectContext* context, quint64 loadedNumbers = 0,
                    quint64 loadedTexts = 0);
    // Gives a newly inserted object the default values of its entity, as part of the insertion.
    void applyDefaultValues();

    // Raw writes used by loading: no change record, no undo, no inverse.
    void loadNumber(int slot, qint64 bits) { numberEntry(slot) = bits; }
    // The entries initialize() made for a loaded row's numbers (texts), in slot order, for the
    // loader to fill one after the other. Nothing for no slots.
    qint64* loadedNumberEntries() { return m_numbers.get(); }
    QString* loadedTextEntries() { return m_texts.get(); }
    // Lets go of the number (text) entries that live in the first block, before the array is
    // replaced by one of its own; the block itself goes with the object. Texts are ended in place.
    void releaseNumbersInBlock();
    void releaseTextsInBlock();
    // Makes the arrays hold at least this many entries, present or not.
    void growNumberRoom(int room);
    void growTextRoom(int room);
    void loadText(int slot, QString text) { textEntry(slot) = std::move(text); }
    void loadBytes(int slot, QByteArray bytes) { m_bytes[slot] = std::move(bytes); }

    // Where a present number lives in the number array.
    int numberPosition(int slot) const { return setBitCount(m_numberPresent & ((quint64(1) << slot) - 1)); }
    bool hasNumber(int slot) const { return numberRecord().has(slot); }
    // The bits of a present number.
    qint64 numberIn(int slot) const { return numberRecord().bitsIn(slot); }
    // The entry of a slot, made (0) and marked present when the object holds no number there yet.
    qint64& numberEntry(int slot);
    void removeNumber(int slot);

    // The text in a slot: a null string when the object holds none there.
    const QString& textIn(int slot) const
    {
        static const QString none;
        const quint64 bit = quint64(1) << slot;
        return (m_textPresent & bit) ? m_texts[setBitCount(m_textPresent & (bit - 1))] : none;
    }
    // The entry of a slot, made (null) when the object holds none there yet.
    QString& textEntry(int slot);

    // fill() for an object not yet in the store while none of its edits is being undone.
    void fillInserted(ObjectValues& values);

    // Writes that record the change (old value, undo step, updated mark) without inverse upkeep.
    void writeNumber(int attribute, std::optional<qint64> bits);
    void writeText(int attribute, const QString& text);
    void writeBytes(int attribute, const QByteArray& bytes);
    void writeOne(int relationship, ManagedObject* target);
    void writeMany(int relationship, ManagedObject* target, bool add);

    void linkInverse(int relationship, ManagedObject* target);
    void unlinkInverse(int relationship, ManagedObject* target);

    // Changes by key index (attributes, then relationships) since some moment: those of the event
    // being recorded or announced, and those since the last save. Which keys changed, and the first
    // old value of each, kept only when there was one; a to-many relationship keeps its changes of
    // members instead. Read as a hash only when someone asks for it. Sparse, because a new object
    // changes most of its keys from no value; a bit per key, because a table keyed by name cost
    // every object a merge changes a table of its own and a hashed name per changed key.
    struct KeyChanges
    {
        explicit KeyChanges(size_t keys) : changedKeys((keys + 63) / 64, 0) {}
        bool changed(size_t key) const { return changedKeys[key / 64] & (quint64(1) << (key % 64)); }
        // Keeps the first old value of a key only.
        void note(int key, const QVariant& oldValue);
        // The first old value of a changed key: an invalid QVariant when it had none.
        QVariant oldValue(int key) const;

        std::vector<quint64> changedKeys;               // a bit per key
        std::vector<std::pair<int, QVariant>> oldValues; // by key, the ones that were a value
        QHash<int, ManyDelta> manyDeltas;                // by relationship
    };
    // What only a changed or newly made object needs: an object as loaded and unchanged has none.
    struct Tracking
    {
        std::unique_ptr<KeyChanges> pendingEventChanges;    // changes not yet announced
        std::unique_ptr<KeyChanges> deliveringEventChanges; // changes being announced now
        std::unique_ptr<KeyChanges> saveChanges;            // changes since the last save
        qint64 tempID = 0;         // the number of its temporary URI
        quint64 madeInUndoStep = 0; // the undo step that made it (setMadeInRecordingUndoStep), 0 for none
    };
    Tracking& tracking();
    // Frees the tracking once it holds nothing any more.
    void releaseIdleTracking();
    qint64 tempID() const { return m_tracking ? m_tracking->tempID : 0; }
    KeyChanges* pendingEventChanges() const { return m_tracking ? m_tracking->pendingEventChanges.get() : nullptr; }
    KeyChanges* saveChanges() const { return m_tracking ? m_tracking->saveChanges.get() : nullptr; }

    int relationshipKey(int relationship) const { return int(m_entity->attributes().size()) + relationship; }
    // `later`: changes made after these (during their announcement), to look back through first.
    QVariantHash changesHash(const KeyChanges& changes, const KeyChanges* later) const;
    // The changes of the event being announced (or, outside an announcement, of the next one).
    const KeyChanges* currentEventChanges() const;

    void noteChange(int keyIndex, const QVariant& oldValue);
    // The undo manager that records this object's edits now; nothing while recording is off.
    UndoManager* undoRecorder() const;
    // The same for a change of one of the object's attributes.
    UndoManager* attributeUndoRecorder() const;
    void clearSaveChanges();

    // What a scan over many objects reads comes first, in the object's first cache line.
    const EntityDescription* m_entity = nullptr;
    // Only present numbers have an entry, in slot order: most objects hold a few of their
    // entity's numbers.
    quint64 m_numberPresent = 0;
    std::unique_ptr<qint64[]> m_numbers;
    bool m_inserted = false;
    bool m_updated = false;
    bool m_deleted = false;
    bool m_registered = false;
    bool m_insertedBeforeDelete = false; // deleted before it was ever saved
    // The number (text) entries live in the block of the relationship slots (initialize).
    bool m_numbersInBlock : 1 = false;
    bool m_textsInBlock : 1 = false;
    // How many entries the number and text arrays have room for; the present ones come first.
    // They fill bytes the layout leaves free before the next field.
    quint8 m_numberRoom = 0;
    quint8 m_textRoom = 0;
    int m_listPosition = -1; // position in the context's list of live objects of its entity
    int m_ownedPosition = -1; // position in the context's list of the objects it owns
    ObjectContext* m_context = nullptr;
    qint64 m_rowID = 0;     // positive from the first save on

    // Only the text slots that were ever given a value have an entry, in slot order: most objects
    // hold a few of their entity's texts.
    quint64 m_textPresent = 0;
    std::unique_ptr<QString[]> m_texts;
    std::unique_ptr<QByteArray[]> m_bytes;
    // Frees the block that starts with the relationship slots (initialize).
    struct FreeBlock
    {
        void operator()(RelationshipSlot* block) const { ::operator delete(block); }
    };
    std::unique_ptr<RelationshipSlot[], FreeBlock> m_relationships;

    std::unique_ptr<Tracking> m_tracking; // made by the first change or insertion, dropped when idle again
    mutable QUrl m_permanentID; // made on first request once the object is saved; it never changes
    mutable std::shared_ptr<ObjectGuard> m_guard; // made for the first handle
};

Q_DECLARE_METATYPE(ManagedObject*)
