/*
 * Fills a label from a JSON list of texts in the program's resources. The file is read once, when
 * its name is set, and each request for a message then picks from the list in memory.
 */
#include "ui/main/EncouragementTextField.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

// Outside any namespace: the resource's initialiser is declared where it is called.
static void loadTextResources()
{
    // A function-local static, so the resource is registered on the first call and not again.
    static const bool loaded = [] {
        Q_INIT_RESOURCE(interface_texts);
        return true;
    }();
    Q_UNUSED(loaded);
}

EncouragementTextField::EncouragementTextField(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
}

void EncouragementTextField::setMessagesFile(const QString& name)
{
    m_messagesFile = name;
    m_messages.clear();
    if (name.isEmpty())
        return;
    loadTextResources();
    QFile file(QStringLiteral(":/texts/%1.json").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        return;
    for (const QJsonValue& message : QJsonDocument::fromJson(file.readAll()).array())
        if (message.isString())
            m_messages.append(message.toString());
}

void EncouragementTextField::newMessage()
{
    if (m_messages.isEmpty()) {
        setText(QString());
        return;
    }
    // The remainder is taken unsigned, so the index stays between 0 and size - 1.
    setText(m_messages.at(int(QRandomGenerator::global()->generate() % quint32(m_messages.size()))));
}
