#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class AlertPresenter;

// A project file handed to the program (opened with it on the desktop, or given to another start
// of it) is offered for import. Files of other types are taken as handled and left alone.
class ProjectFileOpener
{
public:
    // `importURL` reads and merges the file, showing its own result; `rearrange` sorts the
    // project list anew after an import.
    ProjectFileOpener(AlertPresenter& alerts, std::function<bool(const QUrl&)> importURL,
                      std::function<void()> rearrange);

    // True when the file was handled: imported, declined, or not a project file.
    bool openFile(const QString& path);

private:
    AlertPresenter& m_alerts;
    std::function<bool(const QUrl&)> m_importURL;
    std::function<void()> m_rearrange;
};
