#include "ui/signin/OtherPostNavigationBlocker.h"

#include <QWebEngineUrlRequestInfo>

void OtherPostNavigationBlocker::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame
        && info.navigationType() == QWebEngineUrlRequestInfo::NavigationTypeOther
        && info.requestMethod() == QByteArrayLiteral("POST"))
        info.block(true);
}
