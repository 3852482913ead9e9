#pragma once

#include <QDesktopServices>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace shelltest {

// The desktop's browser, as far as the journeys need it: takes the links of the given schemes that
// the program hands to the desktop, for as long as it lives.
class OpenedLinks : public QObject
{
    Q_OBJECT
public:
    explicit OpenedLinks(const QStringList& schemes = {QStringLiteral("http"), QStringLiteral("https")})
        : m_schemes(schemes)
    {
        for (const QString& scheme : m_schemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~OpenedLinks() override
    {
        for (const QString& scheme : m_schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }

    QStringList links;

public Q_SLOTS:
    void open(const QUrl& url) { links.append(url.toString()); }

private:
    QStringList m_schemes;
};

} // namespace shelltest
