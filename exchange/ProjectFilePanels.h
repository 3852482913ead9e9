#pragma once

#include "model/Utils.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

// The save panel, open panel and alerts of the project-file commands, as the main window shows
// them.
class ProjectFilePanels
{
public:
    struct SavePanel
    {
        QStringList allowedFileTypes;
        QString title;
        QString nameFieldLabel;
        QString nameFieldStringValue; // the suggested file name
        bool showsTagField = false;
    };

    struct OpenPanel
    {
        QStringList allowedFileTypes;
        bool allowsMultipleSelection = false;
    };

    virtual ~ProjectFilePanels() = default;

    // A save panel as a sheet on the main window; the completion gets the chosen file, or
    // nothing when the user cancelled.
    virtual void beginSaveSheet(const SavePanel& panel, std::function<void(std::optional<QUrl>)> completion) = 0;
    // An open panel on its own (not modal); the completion gets the chosen files, none on cancel.
    virtual void beginOpenPanel(const OpenPanel& panel, std::function<void(QList<QUrl>)> completion) = 0;
    // A modal alert.
    virtual void runAlert(const Utils::Alert& alert) = 0;
};
