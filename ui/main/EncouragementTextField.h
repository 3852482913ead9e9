#pragma once

#include <QLabel>
#include <QStringList>

// A line of encouragement, picked at random from a list of messages each time one is asked for
// (the grey overlay shows one while a full sync runs).
class EncouragementTextField : public QLabel
{
    Q_OBJECT
public:
    explicit EncouragementTextField(QWidget* parent = nullptr);

    QString messagesFile() const { return m_messagesFile; }
    // Loads the messages from the program's text resource of that name (a JSON list of texts);
    // a missing or unreadable resource leaves no messages.
    void setMessagesFile(const QString& name);
    QStringList messages() const { return m_messages; }

    // Shows one of the messages, or nothing when there are none.
    void newMessage();

private:
    QString m_messagesFile;
    QStringList m_messages;
};
