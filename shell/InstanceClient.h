#pragma once

#include <QString>

#include <optional>

// Sends one request to the running copy's instance socket: "<command> <argument>" on one line,
// the argument percent-encoded; the running copy answers with one line.
class InstanceClient
{
public:
    // The answer, or nothing when no copy listens or it did not answer in time.
    static std::optional<QString> send(const QString& socketPath, const QString& command,
                                       const QString& argument = {}, int timeoutMs = 3000);
};
