#pragma once

#include <QList>
#include <QString>

#include <functional>

class AlertPresenter;

// Asks about each tag in turn whether to remove it from everything that carries it: "No" and "Yes" for
// a single tag; "No", "No to all", "Yes" and "Yes to all" for several, where "Yes to all" removes the
// rest without asking and "No to all" stops at once.
class TagRemovalQuestions
{
public:
    struct Tag
    {
        QString name;
        qsizetype carriers = 0; // how many projects or items carry it
    };

    // `message` is the alert's title; `carrierNoun` is what carries a tag ("project", "item").
    TagRemovalQuestions(AlertPresenter& alerts, QString message, QString carrierNoun);

    // Calls `remove` with the index of each tag agreed to; false when "No to all" stopped it.
    bool ask(const QList<Tag>& tags, const std::function<void(int)>& remove) const;

private:
    AlertPresenter& m_alerts;
    QString m_message;
    QString m_carrierNoun;
};
