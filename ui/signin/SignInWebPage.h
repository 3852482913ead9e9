#pragma once

#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>

class SyncViewController;

// The sign-in sheet's page: asks the sheet about every navigation.
class SignInWebPage : public QWebEnginePage
{
    Q_OBJECT
public:
    SignInWebPage(QWebEngineProfile* profile, SyncViewController& sheet);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    SyncViewController& m_sheet;
};

// Refuses the page-initiated POST navigations of the sheet's profile (neither a link nor a form
// submission). Runs on the web engine's IO thread.
class OtherPostNavigationBlocker : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};
