#pragma once

#include <QWebEnginePage>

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
