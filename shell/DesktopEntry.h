#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// A desktop entry file (the freedesktop.org format of menu entries, autostart entries and link
// handlers): the keys of its "[Desktop Entry]" group and of its actions' groups, and the quoting
// rules of its Exec key.
class DesktopEntry
{
public:
    using Keys = QList<QPair<QString, QString>>;
    // The entry's actions: each action's id and the keys of its "[Desktop Action <id>]" group.
    using Actions = QList<QPair<QString, Keys>>;

    // Reads the "[Desktop Entry]" group, or the group of the action `action`; false when the file
    // cannot be read.
    bool read(const QString& path, const QString& action = {});
    QString value(const QString& key) const;
    bool isHidden() const { return value(QStringLiteral("Hidden")) == QLatin1String("true"); }
    // The Exec key split into the program and its arguments.
    QStringList execArguments() const { return splitExec(value(QStringLiteral("Exec"))); }

    // The file's text for the given keys and actions, in order.
    static QByteArray text(const Keys& keys, const Actions& actions = {});
    // Writes the file (permissions 0600) unless it already holds exactly this text.
    static bool write(const QString& path, const Keys& keys, const Actions& actions = {});

    // The program and arguments as an Exec value; field codes such as "%u" are passed in `fieldCodes`
    // and appended unquoted.
    static QString execLine(const QStringList& arguments, const QString& fieldCodes = {});
    static QStringList splitExec(const QString& exec);

private:
    Keys m_keys;
};
