#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>

// A call of a page function whose every argument is written by the JSON serializer, never spliced
// into the script as text, so that no value from the store, the server or a page can change what
// the script does. The function name is the program's own ("window.updateItems").
class JavaScriptCall
{
public:
    explicit JavaScriptCall(QString function) : m_function(std::move(function)) {}

    JavaScriptCall& arg(const QJsonValue& value);
    // A JSON text the serializer wrote (the pages' forms of EmbeddedAppDataSource).
    JavaScriptCall& argJSON(const QByteArray& json);

    // The call; the script's value is what the function returns.
    QString script() const;
    // The call followed by `true`: the script's value is true exactly when the function returned
    // without throwing, so a delivery can be told from a failed one.
    QString checkedScript() const;

private:
    QString m_function;
    QStringList m_arguments;
};
