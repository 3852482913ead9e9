#pragma once

#include <QtGlobal>

#include <charconv>
#include <cstring>
#include <string_view>

// An item's resource URI on the sync server, "/api/v1/item/<server id>/", as ASCII in a buffer of
// its own: the whole store's envelope writes one per item, and needs no text object for it.
class ItemResourceURI
{
public:
    explicit ItemResourceURI(qint64 serverID)
    {
        std::memcpy(m_text, kPrefix, sizeof kPrefix - 1);
        char* end = std::to_chars(m_text + sizeof kPrefix - 1, m_text + sizeof m_text - 1, serverID).ptr;
        *end++ = '/';
        m_size = int(end - m_text);
    }

    std::string_view text() const { return {m_text, size_t(m_size)}; }

private:
    static constexpr char kPrefix[] = "/api/v1/item/";
    char m_text[sizeof kPrefix + 24];
    int m_size;
};
