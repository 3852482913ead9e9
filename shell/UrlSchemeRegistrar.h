#pragma once

#include <QString>

// Makes this program the desktop's handler of "quexel" links: a desktop entry with the MIME type
// "x-scheme-handler/quexel" in the user's applications folder, made the default handler with
// xdg-mime, or in the user's mimeapps.list where xdg-mime is missing.
class UrlSchemeRegistrar
{
public:
    static constexpr const char* kDesktopFileName = "quexel.desktop";
    static constexpr const char* kMimeType = "x-scheme-handler/quexel";

    UrlSchemeRegistrar(const QString& applicationsFolder, const QString& configFolder, const QString& programPath);
    static UrlSchemeRegistrar forCurrentUser();

    // 0 on success, else the failing step's status.
    int registerDefaultHandler() const;

private:
    bool writeMimeAppsList() const;

    QString m_applicationsFolder;
    QString m_configFolder;
    QString m_programPath;
};
