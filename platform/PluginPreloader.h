#pragma once

#include <QStringList>

#include <future>

// Loads the libraries of the interface's plugins of some kinds (a kind is a folder under the plugin
// paths, such as "imageformats") on a worker thread, so that the GUI thread, which makes the
// plugins at their first use, finds their libraries and those they need already mapped and
// relocated. Made before the store's load, it runs beside it. Only the libraries are loaded: each
// plugin object is still made where the toolkit makes it, on the GUI thread, and a library loaded
// here stays loaded for the process's life, as a plugin's does. Waits for the worker when it goes.
class PluginPreloader
{
public:
    explicit PluginPreloader(const QStringList& kinds);
    ~PluginPreloader();
    PluginPreloader(const PluginPreloader&) = delete;
    PluginPreloader& operator=(const PluginPreloader&) = delete;

private:
    std::future<void> m_loading;
};
