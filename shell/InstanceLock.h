#pragma once

#include "shell/RunningCopies.h"

#include <QLockFile>
#include <QString>

#include <chrono>

// The per-user lock that marks the running copy of the program, in a private folder of the user's
// runtime folder, beside the running copy's instance socket. The copy that acquires the lock keeps
// it until it ends; a lock left by a copy that is gone is taken over.
class InstanceLock : public RunningCopies
{
public:
    // `folder` holds the lock and the socket; `programFileName` is the file name of the program
    // that a forced quit may end.
    InstanceLock(const QString& folder, const QString& programFileName);

    // The private folder in the user's runtime folder.
    static QString defaultFolder();

    QString socketPath() const { return m_folder + QStringLiteral("/instance.socket"); }
    bool isHeld() const { return m_lock.isLocked(); }

    // Acquires the lock when no other copy holds it; otherwise names the copy that does. A copy
    // that has ended but is still being torn down holds it no longer than that: it is waited for.
    std::optional<OtherCopy> findOtherCopy() override;
    // Asks the other copy over its socket to quit; true when it agreed.
    bool requestQuit(const OtherCopy& copy) override;
    // Ends the other copy's process, only when it runs this program for this user.
    bool forceQuit(const OtherCopy& copy) override;

    // Hands a request to the running copy; true when it was taken.
    bool handOver(const QString& command, const QString& argument);

private:
    // How long a copy that is being torn down is waited for, and how often its lock is tried.
    static constexpr std::chrono::seconds kTearDownWait{30};
    static constexpr std::chrono::milliseconds kTearDownPoll{50};

    QString m_folder;
    QString m_programFileName;
    QLockFile m_lock;
};
