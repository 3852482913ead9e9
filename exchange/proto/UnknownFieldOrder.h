#pragma once

namespace google::protobuf {
class Message;
}

// Puts the preserved unknown fields of a message, of every message it holds and of every group
// among them into the order in which they are written: field numbers ascending, and for one
// number its varints, then 32-bit, 64-bit, length-delimited values and groups, each kind in
// arrival order. Readers of other clients rely on this order, and it makes equal messages encode
// to equal bytes.
class UnknownFieldOrder
{
public:
    static void apply(google::protobuf::Message& message);
};
