/*
 * Runs fontconfig's FcInit on a worker thread, which the destructor waits for.
 */
#include "platform/FontConfigurationReader.h"

#include <fontconfig/fontconfig.h>

FontConfigurationReader::FontConfigurationReader() : m_read(std::async(std::launch::async, [] { FcInit(); }))
{
}

FontConfigurationReader::~FontConfigurationReader()
{
    m_read.wait();
}
