#pragma once

#include <QString>

// Percent-encoding of a text for use inside a URL component: the UTF-8 bytes one by one; ASCII
// letters, digits and "-._~" pass, a space becomes "%20", every other byte "%XX" (upper case).
QString urlEncode(const QString& text);
