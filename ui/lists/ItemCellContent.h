#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>

// What one item row shows, taken from its item when the row is drawn. The file, recurrence and link
// values are not drawn (the icon picture carries the due and completion marks); the tables use them.
struct ItemCellContent
{
    QImage icon;                     // the item's picture, null when it has none
    QString title;                   // the name, trimmed
    QString notes;                   // the notes, trimmed
    float completionPercentage = 0;  // 0-100
    QDateTime dueDate;
    bool highlight = false;          // the item's own mark: a bold title
    bool hasFiles = false;
    QString frequency;
    QString link;
    QString ownerUsername;           // the assignee's e-mail
    bool starred = false;
    QStringList tags;
    bool ownerNotInProject = false;  // the assignee is no member of the item's project
    bool ownerInvitedToProject = false;
    bool needsSync = false;          // an edit not sent yet
    bool selected = false;           // the row is selected
};
