#include "webapps/JavaScriptCall.h"

#include <QJsonArray>
#include <QJsonDocument>

JavaScriptCall& JavaScriptCall::arg(const QJsonValue& value)
{
    // A document holds only arrays and objects: the value is written inside an array, which is
    // then taken off again.
    const QByteArray json = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    m_arguments.append(QString::fromUtf8(json.mid(1, json.size() - 2)));
    return *this;
}

JavaScriptCall& JavaScriptCall::argJSON(const QByteArray& json)
{
    m_arguments.append(QString::fromUtf8(json));
    return *this;
}

QString JavaScriptCall::script() const
{
    return QStringLiteral("%1(%2);").arg(m_function, m_arguments.join(QStringLiteral(", ")));
}

QString JavaScriptCall::checkedScript() const
{
    return QStringLiteral("%1(%2), true;").arg(m_function, m_arguments.join(QStringLiteral(", ")));
}
