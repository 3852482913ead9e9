#pragma once

#include <QVariantMap>

namespace google::protobuf {
class Message;
}

// A transfer message as a map keyed by its field names, for logging: present fields only, lists as
// arrays, held messages as maps, 64-bit numbers kept whole. Unknown fields are left out.
namespace TransferDictionary {
QVariantMap of(const google::protobuf::Message& message);
}
