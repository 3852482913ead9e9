#pragma once

#include <QString>
#include <QUrl>

// Puts a project's or an item's link (its app link, or its web link) on the clipboard, as a URL for the
// programs that take one and as text for the rest, and records the copy; `kind` is "Project" or "Item".
// Returns the status bar's message about it.
QString copyLinkToClipboard(const QUrl& link, bool webLink, const QString& kind);
