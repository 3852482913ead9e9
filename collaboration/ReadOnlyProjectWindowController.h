#pragma once

#include "model/TODOList.h"
#include "platform/ObjectHandle.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class QLabel;
class QProgressBar;
class QWidget;
class QXRestManager;
class TODOList;

// The sheet that shows a project to people without an account: each time it becomes visible it
// asks the sync server for the project's read-only web link, copies the link to the clipboard at
// once, says so, and offers to copy it again or open it in the web browser. A project that exists
// only here is never sent to the server. The project view makes one per showing and lets it go
// when the sheet ends.
class ReadOnlyProjectWindowController : public QObject
{
    Q_OBJECT
public:
    using UrlOpener = std::function<bool(const QUrl& url)>;

    // The sheet's window is window-modal on `parentWindow`.
    ReadOnlyProjectWindowController(QXRestManager& rest, QWidget* parentWindow);
    ~ReadOnlyProjectWindowController() override;

    QDialog* window() const { return m_window; }
    // Opens links; the desktop's default handler unless a test sets another.
    void setUrlOpener(UrlOpener opener) { m_openUrl = std::move(opener); }

    TODOList* project() const { return m_project.get(); }
    void setProject(TODOList* project) { m_project = project; }
    QString shareURLString() const { return m_shareURLString; }
    void setShareURLString(const QString& link) { m_shareURLString = link; }

    void getURLStringToShareProject();
    // Both do nothing while there is no link.
    void copyToClipboard();
    void open();
    // Ends the sheet with result 0.
    void dismiss();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showInformation(const QString& text);
    void startProgress();
    void stopProgress();

    QXRestManager& m_rest;
    UrlOpener m_openUrl;
    ObjectHandle<TODOList> m_project;
    QString m_shareURLString;
    QPointer<QDialog> m_window;
    QLabel* m_information = nullptr;
    QProgressBar* m_progress = nullptr;
};
