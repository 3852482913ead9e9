/*
 * Matches a request only when main frame, type Other and POST all hold.
 */
#include "ui/signin/OtherPostNavigationBlocker.h"

bool OtherPostNavigationBlocker::refuses(const WebRequest& request)
{
    return request.mainFrame && request.navigationType == WebNavigationType::Other
        && request.method == QByteArrayLiteral("POST");
}
