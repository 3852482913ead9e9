#pragma once

#include "platform/ObjectMapping.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// A whole project kept on the sync server, from which new projects are made. The content is kept
// as the server sent it; the client never reads it.
struct ProjectTemplate
{
    qint64 id_ = 0;
    QString name;
    QString notes;
    QString content;
    QString creatorUsername;
    QDateTime timestamp;
    QString resourceURI;

    // Built once; every caller gets its own copy.
    static ObjectMapping defaultMapping();
    static ProjectTemplate fromJSON(const QJsonObject& json);
};
