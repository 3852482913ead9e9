#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace google::protobuf {
class Descriptor;
}

// Walks an encoding against the schema of a message type, without decoding values, and names the
// first fault it meets: "Invalid Tag", "Invalid End Tag", "malformedVarint", "truncatedMessage",
// "negativeSize" or "Recursion Limit Exceeded", and an empty reason for wire types 6 and 7.
// Declared embedded messages are walked with their own schema; groups of unknown fields are walked
// too, so their nesting counts toward the limit of 64 levels.
class MalformedInputScanner
{
public:
    static constexpr int kRecursionLimit = 64;

    // Nothing when the bytes are a well-formed encoding of the type, otherwise the fault's reason.
    // `invalidText`, when given, tells whether a declared text field holds bytes that are not
    // UTF-8, so that a reader whose input has none can skip looking for them in the message.
    // `unknownField`, when given, tells whether any field is one the schema does not declare
    // (or declares with another wire type), so that a reader whose input has none can skip
    // putting them in order.
    static std::optional<QString> fault(QByteArrayView bytes, const google::protobuf::Descriptor* type,
                                        bool* invalidText = nullptr, bool* unknownField = nullptr);
};
