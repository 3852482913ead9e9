#pragma once

namespace google::protobuf {
class Message;
}

// Text fields are UTF-8. A text read from outside that is not valid UTF-8 has no value: the field
// stays present (a list element stays in its place) and holds the empty text, which is also what
// is written back. This applies to the message and every message it holds.
class InvalidUtf8Strings
{
public:
    static void blank(google::protobuf::Message& message);
};
