#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

// Generic passwords of the system keychain, one secret per account name under the program's
// service. Every call answers later, on the main thread, through its completion.
class Keychain
{
public:
    enum class Status {
        Ok,
        NotFound,    // read or remove of an account that has no entry
        Unavailable, // no keychain answers (no Secret Service on the session bus, locked, refused)
        Failed,      // the keychain answered with an error
    };
    struct Result
    {
        Status status = Status::Failed;
        QString secret; // what a successful read found
        QString errorText;
        bool ok() const { return status == Status::Ok; }
    };
    using Completion = std::function<void(const Result&)>;

    virtual ~Keychain() = default;

    virtual void read(const QString& account, Completion completion) = 0;
    virtual void write(const QString& account, const QString& secret, Completion completion) = 0;
    virtual void remove(const QString& account, Completion completion) = 0;

    // Runs the event loop, without user input, until every write and removal asked for so far has
    // been answered or `limit` has passed; true when none is left. A program about to end calls it,
    // or the changes still on their way (a session kept just before the quit) are lost. A keychain
    // that changes its entries at once has nothing to wait for.
    virtual bool finishPendingChanges(std::chrono::milliseconds /*limit*/) { return true; }

    // The program's keychain: the desktop's Secret Service, service "Quexel".
    static Keychain& system();
    static std::unique_ptr<Keychain> secretService(const QString& service);
};
