#pragma once

#include <future>

// Reads the system's font configuration and the font caches it names on a worker thread, so that
// the first font the interface asks for on the GUI thread finds them read. Made before the store's
// load, it runs beside it. The interface's own font database is only ever touched on the GUI
// thread; the configuration library beneath it may be set up from any thread, once for all.
// Waits for the worker when it goes.
class FontConfigurationReader
{
public:
    FontConfigurationReader();
    ~FontConfigurationReader();
    FontConfigurationReader(const FontConfigurationReader&) = delete;
    FontConfigurationReader& operator=(const FontConfigurationReader&) = delete;

private:
    std::future<void> m_read;
};
