/*
 * Declares the stored form of a project, whose persistent fields come from one macro table that is
 * expanded into both an index enum and the typed accessors. Values outside that table, the
 * archived flag and the collaborators, live in plain members of the object. The JSON mappings name
 * the same attributes as text, so renaming a table row means changing the mappings too. Tag edits
 * normally come through TagManager, which changes the tags relationship, sets edited_since and
 * keeps unsent changes as text in queuedTagChanges.
 */
#pragma once

#include "platform/FetchRequest.h"
#include "platform/ManagedObjectAccessors.h"

#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class ListTag;
class ObjectContext;
// An incomplete type is enough to declare the mapping functions that return it by value; code that
// calls them has to include platform/ObjectMapping.h.
class ObjectMapping;
class TODOItem;

// One project: a named matrix of four quadrants with its items. A negative id marks a project
// that exists only locally. States: 0 active, 1 deleted for everybody, 2 deleted or left, 3 discarded.
class TODOList : public ManagedObject
{
public:
// The columns are storage type, attribute name, getter and setter. Name and getter usually agree,
// but resourceURI is read through storedResourceURI(), which keeps the bare attribute apart from
// getResourceURI(). Both expansions below use this order, so inserting or moving a row renumbers
// the enumerators after it.
#define TODOLIST_ATTRIBUTES(X)                                                                                         \
    X(Integer64, id_, id_, setId_)                                                                                     \
    X(String, name, name, setName)                                                                                     \
    X(Integer32, state, state, setState)                                                                               \
    X(Integer32, index, index, setIndex)                                                                               \
    X(Integer32, centerX, centerX, setCenterX)                                                                         \
    X(Integer32, centerY, centerY, setCenterY)                                                                         \
    X(String, textFirstQuadrant, textFirstQuadrant, setTextFirstQuadrant)                                              \
    X(String, textSecondQuadrant, textSecondQuadrant, setTextSecondQuadrant)                                           \
    X(String, textThirdQuadrant, textThirdQuadrant, setTextThirdQuadrant)                                              \
    X(String, textFourthQuadrant, textFourthQuadrant, setTextFourthQuadrant)                                           \
    X(String, colorFirstQuadrant, colorFirstQuadrant, setColorFirstQuadrant)                                           \
    X(String, colorSecondQuadrant, colorSecondQuadrant, setColorSecondQuadrant)                                        \
    X(String, colorThirdQuadrant, colorThirdQuadrant, setColorThirdQuadrant)                                           \
    X(String, colorFourthQuadrant, colorFourthQuadrant, setColorFourthQuadrant)                                        \
    X(String, qx_notes, qx_notes, setQx_notes)                                                                         \
    X(String, owner, owner, setOwner)                                                                                  \
    X(String, creatorUsername, creatorUsername, setCreatorUsername)                                                    \
    X(String, editedByUsername, editedByUsername, setEditedByUsername)                                                 \
    X(Date, creationDate, creationDate, setCreationDate)                                                               \
    X(Date, startDate, startDate, setStartDate)                                                                        \
    X(Date, endDate, endDate, setEndDate)                                                                              \
    X(Double, templateCreationDate, templateCreationDate, setTemplateCreationDate)                                     \
    X(String, accountURI, accountURI, setAccountURI)                                                                   \
    X(Integer32, ownersCountCache, ownersCountCache, setOwnersCountCache)                                              \
    X(Boolean, lazyFetch, lazyFetch, setLazyFetch)                                                                     \
    X(Integer32, lastItemIndex, lastItemIndex, setLastItemIndex)                                                       \
    X(Integer32, edited_since, edited_since, setEdited_since)                                                          \
    X(Integer64, timestamp, timestamp, setTimestamp)                                                                   \
    X(Integer64, requestedTime, requestedTime, setRequestedTime)                                                       \
    X(Integer64, versionID, versionID, setVersionID)                                                                   \
    X(String, resourceURI, storedResourceURI, setResourceURI)                                                          \
    X(String, edited_by, edited_by, setEdited_by)                                                                      \
    X(String, editedByDevice, editedByDevice, setEditedByDevice)                                                       \
    X(Boolean, highlight, highlight, setHighlight)                                                                     \
    X(String, boxFolderID, boxFolderID, setBoxFolderID)                                                                \
    X(String, password, password, setPassword)                                                                         \
    X(String, queuedTagChanges, queuedTagChanges, setQueuedTagChanges)
    // An enumerator is the attribute name plus "Attribute": id_Attribute serves isValidUniID(),
    // and the tag replay searches by queuedTagChangesAttribute.
    enum Attribute { TODOLIST_ATTRIBUTES(QX_ATTRIBUTE_ENUM) };
    // Numbered from 0 independently of Attribute, so a bare integer does not tell a relationship
    // from an attribute.
    enum Relationship { containsRelationship, tagsRelationship };
    TODOLIST_ATTRIBUTES(QX_ATTRIBUTE_ACCESSORS)

    static QString entityName() { return QStringLiteral("TODOList"); }
    static void describe(EntityDescription& entity);

    static FetchRequest fetchRequest();
    static TODOList* findWithID(const QVariant& projectID, ObjectContext* context);
    static TODOList* findWithObjectID(const QUrl& uri, ObjectContext* context);
    static const QSet<QString>& _nonTrackedPropertiesToUpload();
    static const QSet<QString>& _trackedPropertiesToRearrange();
    static const QSet<QString>& _trackedPropertiesForCalendar();
    // JSON forms: read from the server, written to the server, written for the embedded web pages.
    static ObjectMapping defaultMapping();
    // Leaves out what the read form adds: timestamp, owners count, the two usernames and the tags.
    // Tag changes therefore need their own route to the server, which TagManager provides.
    static ObjectMapping defaultInverseMapping();
    static ObjectMapping embeddedInverseMapping();

    // Relationships.
    QList<TODOItem*> contains() const;
    void addContainsObject(TODOItem* item);
    QList<ListTag*> tags() const;
    // TagManager follows this call with setEdited_since(1) and then sends or queues the change.
    void addTagsObject(ListTag* tag);
    void removeTags(const QList<ListTag*>& tags);

    // Derived values.
    qint64 uniID() const { return id_(); }
    // An unset id, 0 and a local id such as -7 all give false. The tag replay skips a project
    // while this is false, leaving its queued changes in place.
    bool isValidUniID() const { return hasValueAt(id_Attribute) && id_() > 0; }
    // States 2 and 3 give true, while state 1 gives false; code that wants active projects has to
    // test for state 0 instead.
    bool isTrashed() const { return state() > 1; }
    QString getResourceURI() const;
    QString getURI() const;
    QStringList getTagNames() const;
    QString nameForQuadrant(unsigned quadrant) const;

    void resetIDs();
    QStringList changedKeysToUpload() const;
    bool needToUpload() const;
    bool needToRearrange() const;
    bool needToRefreshCalendar() const;

    bool isArchived() const;
    // Writes the member and no attribute of the table; std::nullopt clears it.
    void setArchived(std::optional<bool> archived) { m_archived = archived; }

    void copyTo(TODOList* target, bool copyTags, bool copyIDs) const;
    // The second argument means copyIDs here but copyTags in the three-argument form, so
    // copyTo(target, true) copies ids and no tags.
    void copyTo(TODOList* target, bool copyIDs) const { copyTo(target, false, copyIDs); }
    // Resolves to copyTo(target, false, true): ids are copied and tags are not.
    void copyTo(TODOList* target) const { copyTo(target, true); }

    QVariantMap lastPropertiesToCheckIfItWasModified() const;
    // Takes the map type returned by lastPropertiesToCheckIfItWasModified(). The optional lets a
    // caller without a snapshot pass std::nullopt, which stays distinct from an empty map.
    bool wasModifiedWithRespectTo(const std::optional<QVariantMap>& lastProperties) const;
    void convertToTeamProject();

    // Held in memory outside the attribute table and absent from the JSON mappings; callers get a
    // copy, so changing the list requires the setter.
    QVariantList collaborators() const { return m_collaborators; }
    void setCollaborators(const QVariantList& collaborators) { m_collaborators = collaborators; }

    void willSave() override;
    void didTurnIntoFault() override;

private:
    std::optional<bool> m_archived; // stored for observers only; isArchived() derives the value
    QVariantList m_collaborators;
};
