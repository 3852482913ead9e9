#pragma once

#include "exchange/proto/Alllists.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Turns the bytes of a project file into a transfer envelope. A file holds the envelope's raw
// bytes, or the same bytes as hexadecimal text, or as Base64 text; the three are tried in this
// order, each only when the one before does not parse.
class ProjectFileDecoder
{
public:
    enum class Outcome {
        Parsed,       // envelope holds the file's projects
        NotDecodable, // no encoding yields bytes to parse (failure: why the hexadecimal attempt failed)
        NotParsable,  // Base64 yields bytes, but they are no envelope (failure: the parse error)
    };

    struct Result
    {
        Outcome outcome = Outcome::NotDecodable;
        std::optional<Alllists> envelope;
        QString failure;
    };

    static Result decode(const QByteArray& fileBytes);

    // Standard Base64 with white space anywhere skipped and trailing "=" padding ignored; any
    // other character outside the alphabet counts as zero bits. Nothing for text that is not
    // plain ASCII or whose length without white space is not a multiple of four.
    static std::optional<QByteArray> decodeBase64(const QString& text);
};
