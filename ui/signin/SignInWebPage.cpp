/*
 * Hands each navigation decision to the sheet, which as the page's QObject parent also deletes it.
 */
#include "ui/signin/SignInWebPage.h"

#include "ui/signin/SyncViewController.h"

SignInWebPage::SignInWebPage(QWebEngineProfile* profile, SyncViewController& sheet)
    : QWebEnginePage(profile, &sheet), m_sheet(sheet)
{
}

bool SignInWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    return m_sheet.navigationRequested(url, int(type), isMainFrame);
}
