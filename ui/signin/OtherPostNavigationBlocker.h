#pragma once

#include <QWebEngineUrlRequestInterceptor>

// Refuses the page-initiated POST navigations of the sheet's profile (neither a link nor a form
// submission). Runs on the web engine's IO thread.
class OtherPostNavigationBlocker : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};
