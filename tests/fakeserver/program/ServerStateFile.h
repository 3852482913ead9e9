#pragma once

#include <QString>

namespace fakeserver {

struct FakeServerState;

// The fake server's data between runs of its program: accounts and open sessions, items, projects,
// templates and stored files, in one JSON file of the data folder. Sign-in passwords are not kept:
// they come from the program's options at every start.
class ServerStateFile
{
public:
    explicit ServerStateFile(const QString& path) : m_path(path) {}

    QString path() const { return m_path; }
    // Reads the file into the state; a missing file leaves it as it is. False with `error` set when
    // the file cannot be read.
    bool load(FakeServerState& state, QString* error) const;
    // Replaces the file in one step, so that a stopped program never leaves half a file.
    bool save(const FakeServerState& state, QString* error) const;

private:
    QString m_path;
};

} // namespace fakeserver
