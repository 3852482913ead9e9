#pragma once

#include "exchange/TransferValues.h"

#include <QString>

#include <array>
#include <string>

// The texts of one field of many messages, read from their bytes. The items of an envelope repeat
// most of their texts from one to the next: the same few people own, create and edit them, and a
// few icons and frequencies serve them all. The field's last text is kept, and a message whose
// field holds the same bytes shares it instead of reading a copy of its own.
class RepeatedTexts
{
public:
    static constexpr int kFields = 64;

    // The store's text of these bytes (TransferValues::storeText) for the field (0 to kFields - 1).
    QString text(int field, const std::string& bytes)
    {
        Last& last = m_last[size_t(field)];
        if (!last.read || last.bytes != bytes) {
            last.bytes = bytes;
            last.text = TransferValues::storeText(bytes);
            last.read = true;
        }
        return last.text;
    }

private:
    struct Last
    {
        bool read = false;
        std::string bytes;
        QString text;
    };
    std::array<Last, kFields> m_last;
};
