#pragma once

#include "platform/Keychain.h"

#include <QHash>
#include <QList>
#include <QTimer>

#include <functional>
#include <utility>

// A keychain in memory that answers on the next turn of the event loop, as the real one does. When
// switched off it answers every call as unavailable. While its answers are held (a keychain still
// waiting to be unlocked) they wait for releaseHeldAnswers().
class MemoryKeychain : public Keychain
{
public:
    QHash<QString, QString> entries;
    bool available = true;
    bool holdAnswers = false;

    // Delivers the answers held so far, in the order they were asked for, and holds no more.
    void releaseHeldAnswers()
    {
        holdAnswers = false;
        for (std::function<void()>& answer : std::exchange(m_held, {}))
            QTimer::singleShot(0, std::move(answer));
    }

    void read(const QString& account, Completion completion) override
    {
        Result result = answer();
        if (result.ok() && !entries.contains(account))
            result.status = Status::NotFound;
        else if (result.ok())
            result.secret = entries.value(account);
        deliver(result, std::move(completion));
    }

    void write(const QString& account, const QString& secret, Completion completion) override
    {
        const Result result = answer();
        if (result.ok())
            entries.insert(account, secret);
        deliver(result, std::move(completion));
    }

    void remove(const QString& account, Completion completion) override
    {
        Result result = answer();
        if (result.ok() && !entries.remove(account))
            result.status = Status::NotFound;
        deliver(result, std::move(completion));
    }

private:
    Result answer() const
    {
        Result result;
        result.status = available ? Status::Ok : Status::Unavailable;
        if (!available)
            result.errorText = QStringLiteral("no keychain");
        return result;
    }

    void deliver(const Result& result, Completion completion)
    {
        std::function<void()> answer = [result, completion = std::move(completion)] {
            if (completion)
                completion(result);
        };
        if (holdAnswers)
            m_held.append(std::move(answer));
        else
            QTimer::singleShot(0, std::move(answer));
    }

    QList<std::function<void()>> m_held;
};
