/*
 * Ties the converter to its store and merge helpers, and defines the filters that pick what is
 * sent. protoMOC() asks the data model for its context on each call, so a model that has gone away
 * gives null, not a stale context. The merge helpers start as default objects until the setters
 * replace them.
 */
#include "exchange/ProtoManager.h"

#include "exchange/ContextMergeBracket.h"
#include "exchange/MergeNotificationSink.h"
#include "exchange/RepeatedTexts.h"
#include "model/DataModelProtocol.h"

ProtoManager& ProtoManager::sharedInstance()
{
    // A function-local static: made once, on first use, under the language's one-time guard.
    static ProtoManager shared;
    return shared;
}

ProtoManager::ProtoManager()
    : m_bracket(std::make_shared<ContextMergeBracket>()), m_notifications(std::make_shared<MergeNotificationSink>()),
      m_itemTexts(std::make_unique<RepeatedTexts>())
{
}

ProtoManager::~ProtoManager() = default;

void ProtoManager::setDatamodel(DataModelProtocol* datamodel)
{
    m_datamodel = datamodel;
    auto* object = dynamic_cast<QObject*>(datamodel);
    // A null guard alone could mean a destroyed QObject or a model that never was one; this flag
    // tells datamodel() which.
    m_datamodelIsObject = object != nullptr;
    m_datamodelGuard = object;
}

DataModelProtocol* ProtoManager::datamodel() const
{
    // The document may have gone away since it was set: then there is no data model.
    if (m_datamodelIsObject && !m_datamodelGuard)
        return nullptr;
    return m_datamodel;
}

ObjectContext* ProtoManager::protoMOC() const
{
    DataModelProtocol* model = datamodel();
    return model ? model->managedObjectContext() : nullptr;
}

void ProtoManager::setMergeBracket(std::shared_ptr<MergeBracket> bracket)
{
    // A null argument puts the default back instead of leaving the pointer empty.
    m_bracket = bracket ? std::move(bracket) : std::make_shared<ContextMergeBracket>();
}

void ProtoManager::setNotificationSink(std::shared_ptr<MergeNotificationSink> sink)
{
    m_notifications = sink ? std::move(sink) : std::make_shared<MergeNotificationSink>();
}

Predicate ProtoManager::pendingUploadFilter()
{
    // With edited_since 0, serverID 12 stays out, while 0, -5 or none passes; state 3 is kept out
    // in every case.
    return Predicate::key(QStringLiteral("state")) != 3
        && (Predicate::key(QStringLiteral("edited_since")) == 1 || Predicate::key(QStringLiteral("serverID")).isNull()
            || Predicate::key(QStringLiteral("serverID")) <= 0);
}

Predicate ProtoManager::allItemsFilter()
{
    return Predicate::key(QStringLiteral("state")) != 3;
}
