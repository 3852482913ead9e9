/*
 * Holds one task as a stored object whose attributes come from a single table, expanded once into
 * the Attribute enum and once into typed accessors. Beside the stored slots sit derived values,
 * such as isTrashed, and three values kept only in memory: the star flag, the followers and the
 * project URIs. Some rules live in hand-written setters, so dates should be set through
 * setStartDate and setDueDate, and tags through the tag mutators. The JSON mappings follow the
 * same route when they fill an item.
 */
#pragma once

#include "platform/FetchRequest.h"
#include "platform/ManagedObjectAccessors.h"

#include <QSet>
#include <QStringList>
#include <QVariantList>

class ItemFile;
class ItemReminder;
class ItemTag;
class ObjectContext;
class ObjectMapping;
class TODOList;

// One item (task): in a quadrant of a project, or in the inbox when it has no project.
// States: 0 open, 1 completed, 2 trashed, 3 deleted.
class TODOItem : public ManagedObject
{
public:
// A row gives the storage type, the attribute name, the getter and the setter. Getter and setter
// names differ from the attribute where a hand-written method has the plain role: the date rows
// use setPrimitiveStartDate and setPrimitiveDueDate because setStartDate and setDueDate also keep
// the two dates in order, and resourceURI is read with storedResourceURI, apart from
// getResourceURI. The JSON mappings name attributes by text, so renaming a row means changing
// those strings too; the compiler will not catch a miss.
#define TODOITEM_ATTRIBUTES(X)                                                                                         \
    X(Integer64, serverID, serverID, setServerID)                                                                      \
    X(Integer64, id_, id_, setId_)                                                                                     \
    X(String, name, name, setName)                                                                                     \
    X(String, descriptionText, descriptionText, setDescriptionText)                                                    \
    X(String, descriptionRichText, descriptionRichText, setDescriptionRichText)                                        \
    X(Integer32, quadrant, quadrant, setQuadrant)                                                                      \
    X(Integer32, index, index, setIndex)                                                                               \
    X(String, icon, icon, setIcon)                                                                                     \
    X(Integer32, state, state, setState)                                                                               \
    X(Integer32, completionPercentage, completionPercentage, setCompletionPercentage)                                  \
    X(Date, completionDate, completionDate, setCompletionDate)                                                         \
    X(Date, creationDate, creationDate, setCreationDate)                                                               \
    X(Date, startDate, startDate, setPrimitiveStartDate)                                                               \
    X(Date, dueDate, dueDate, setPrimitiveDueDate)                                                                     \
    X(Boolean, allDay, allDay, setAllDay)                                                                              \
    X(String, frequency, frequency, setFrequency)                                                                      \
    X(Date, untilDate, untilDate, setUntilDate)                                                                        \
    X(Integer64, childID, childID, setChildID)                                                                         \
    X(Integer64, parentID, parentID, setParentID)                                                                      \
    X(Integer64, copiedFromID, copiedFromID, setCopiedFromID)                                                          \
    X(Integer32, effort, effort, setEffort)                                                                            \
    X(Integer32, estimatedEffort, estimatedEffort, setEstimatedEffort)                                                 \
    X(Integer32, realizedEffort, realizedEffort, setRealizedEffort)                                                    \
    X(String, owner, owner, setOwner)                                                                                  \
    X(String, ownerUsername, ownerUsername, setOwnerUsername)                                                          \
    X(String, creatorUsername, creatorUsername, setCreatorUsername)                                                    \
    X(String, editedByUsername, editedByUsername, setEditedByUsername)                                                 \
    X(String, completedByUsername, completedByUsername, setCompletedByUsername)                                        \
    X(String, delegatedByUsername, delegatedByUsername, setDelegatedByUsername)                                        \
    X(Double, delegationTimestamp, delegationTimestamp, setDelegationTimestamp)                                        \
    X(Double, lastModifiedTimestamp, lastModifiedTimestamp, setLastModifiedTimestamp)                                  \
    X(String, macResourceURL, macResourceURL, setMacResourceURL)                                                       \
    X(Integer32, edited_since, edited_since, setEdited_since)                                                          \
    X(Integer64, timestamp, timestamp, setTimestamp)                                                                   \
    X(Integer64, requestedTime, requestedTime, setRequestedTime)                                                       \
    X(Integer64, versionID, versionID, setVersionID)                                                                   \
    X(String, resourceURI, storedResourceURI, setResourceURI)                                                          \
    X(String, edited_by, edited_by, setEdited_by)                                                                      \
    X(String, editedByDevice, editedByDevice, setEditedByDevice)                                                       \
    X(Boolean, highlight, highlight, setHighlight)                                                                     \
    X(Boolean, following, following, setFollowing)                                                                     \
    X(Integer32, attentionNeededState, attentionNeededState, setAttentionNeededState)                                  \
    X(Integer64, lastCommentID, lastCommentID, setLastCommentID)                                                       \
    X(Integer64, lastRead, lastRead, setLastRead)                                                                      \
    X(Integer64, lastAttention, lastAttention, setLastAttention)                                                       \
    X(String, boxFolderID, boxFolderID, setBoxFolderID)                                                                \
    X(String, status, status, setStatus)                                                                               \
    X(String, cachedConversation, cachedConversation, setCachedConversation)                                           \
    X(String, queuedTagChanges, queuedTagChanges, setQueuedTagChanges)
    // The values follow the order of the rows above, so inserting or moving a row renumbers the
    // attributes after it.
    enum Attribute { TODOITEM_ATTRIBUTES(QX_ATTRIBUTE_ENUM) };
    enum Relationship {
        listRelationship,
        tagsRelationship,
        filesRelationship,
        reminderRelationship,
        needsAttentionByRelationship,
        recentlyVisitedByRelationship
    };
    TODOITEM_ATTRIBUTES(QX_ATTRIBUTE_ACCESSORS)

    static QString entityName() { return QStringLiteral("TODOItem"); }
    static void describe(EntityDescription& entity);

    // Class operations.
    static FetchRequest fetchRequest();
    static const QStringList& frequencies();
    static TODOItem* findWithID(const QVariant& serverID, ObjectContext* context);
    // A plain integer argument of any width picks this overload, since an integer conversion ranks
    // above building a QVariant. The variant overload is for ids that may be missing or may arrive
    // as text.
    static TODOItem* findWithID(qint64 serverID, ObjectContext* context);
    static TODOItem* findWithIDD(const QVariant& localID, const QVariant& projectID, ObjectContext* context);
    static TODOItem* findWithObjectID(const QUrl& uri, ObjectContext* context);
    static const QSet<QString>& _nonTrackedPropertiesToUpload();
    static const QSet<QString>& _trackedPropertiesToRearrange();
    static const QSet<QString>& _trackedPropertiesForCalendar();
    static const QSet<QString>& _trackedPropertiesToFilter();
    // JSON forms: read from the server, written to the server, written for the embedded web pages.
    static ObjectMapping defaultMapping();
    // Leaves out tags, files, reminder, followers and the people and effort fields that
    // defaultMapping reads, so a change to those does not travel in this body.
    static ObjectMapping defaultInverseMapping();
    // Carries tags and the people and effort fields, but no description text, files or reminder.
    // Its dates are not written as numbers, unlike those in the two server forms.
    static ObjectMapping embeddedInverseMapping();

    // Relationships.
    TODOList* list() const;
    void setList(TODOList* project);
    QList<ItemTag*> tags() const;
    QList<ItemFile*> files() const;
    void removeFiles(const QList<ItemFile*>& files);
    ItemReminder* reminder() const;
    void setReminder(ItemReminder* reminder);

    // Derived values.
    bool isTrashed() const { return state() > 1; }
    qint64 uniID() const { return serverID(); }
    // Needs a stored value as well as a positive one: an unset id and an id of 0 both give false,
    // while 42 gives true. Check this before using uniID as a server id.
    bool isValidUniID() const { return hasValueAt(serverIDAttribute) && serverID() > 0; }
    TODOList* getProject() const { return list(); }
    QVariant getProjectID() const; // a number, or invalid when there is none
    QString getResourceURI() const;
    QString getURI() const;
    QStringList getTagNames() const;
    bool needsAttention() const { return attentionNeededState() > 0; }
    TODOList* projectLinkedToItem() const;

    void resetIDs();
    // The keys the server keeps that the change event being processed changed.
    QStringList changedKeysToUpload() const;
    bool needToUpload() const;
    bool needToRearrange() const;
    bool needToRefreshCalendar() const;
    bool isAffectedByFilter() const;

    void copyTo(TODOItem* target, bool copyIDs, bool copyTags, bool copyFiles, bool addProject) const;
    // The short forms copy the ids but neither tags nor files. In copyTo(target, true) the flag
    // means addProject, whereas in the long form the first flag means copyIDs.
    void copyTo(TODOItem* target, bool addProject) const { copyTo(target, true, false, false, addProject); }
    void copyTo(TODOItem* target) const { copyTo(target, true); }

    // Start and due date stay in order: the later setter moves the other date by one hour.
    void setDueDate(const QDateTime& date);
    void setStartDate(const QDateTime& date);

    // Tag mutators that keep the cached star flag in step.
    void addTagsObject(ItemTag* tag);
    void removeTagsObject(ItemTag* tag);
    void addTags(const QList<ItemTag*>& tags);
    void removeTags(const QList<ItemTag*>& tags);

    // The cached star flag: computed from the tags on first read.
    bool starred() const;
    // Passing std::nullopt empties the cache, so the next call to starred works the flag out from
    // the tags again. Passing true or false fixes the answer without touching the tags.
    void setStarred(std::optional<bool> starred) { m_starred = starred; }

    int compareByDueDates(const TODOItem& other) const;
    int compareByStarDates(const TODOItem& other) const;
    int compareByStar(const TODOItem& other) const;

    // In-memory values.
    QVariantList followers() const { return m_followers ? *m_followers : QVariantList(); }
    // An item whose followers were never set reads as an empty list, so readers of followers
    // cannot tell that case from a list set to empty.
    void setFollowers(const QVariantList& followers);
    QStringList getProjectURIs() const;
    // An empty list and std::nullopt are different inputs: the JSON setter passes a list, perhaps
    // empty, for a valid value and std::nullopt for an invalid one.
    void setProjectURIs(const std::optional<QStringList>& uris);

    void setValue(const QString& key, const QVariant& value) override;
    void awakeFromInsert() override;
    void awakeFromFetch() override;
    void didTurnIntoFault() override;

private:
    void applyStarRule(const QString& tagName, bool added);

    // Has three states: no value means not computed yet, otherwise the flag is true or false. It
    // is mutable so that starred, a const method, can fill it on first read.
    mutable std::optional<bool> m_starred;
    // Kept apart, made only when set: most items have neither, and every item pays for what an
    // item holds inline.
    std::unique_ptr<QVariantList> m_followers; // collaborator records of the collaboration layer
    // Mutable so that const readers can create it. The unique_ptr members also rule out copying an
    // item by assignment or copy constructor; copyTo is the way to duplicate one.
    mutable std::unique_ptr<QStringList> m_projectURIs;
};
