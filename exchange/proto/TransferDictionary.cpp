/*
 * Turns a message of any type into a QVariantMap through protobuf reflection, without using
 * generated accessors. of() lists the present fields and has valueOf() convert each value, or each
 * element of a list. For a held message valueOf() calls of() again, so the recursion goes as deep
 * as the messages are nested.
 */
#include "exchange/proto/TransferDictionary.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <QVariantList>

#include <vector>

namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// `index` matters only for a repeated field; it is ignored for a singular one.
QVariant valueOf(const Message& message, const FieldDescriptor* field, int index)
{
    const Reflection* reflection = message.GetReflection();
    // Reflection has separate getters for singular and repeated fields, and calling the wrong kind
    // is a fatal error, so each case chooses by this flag.
    const bool repeated = field->is_repeated();
    switch (field->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
        return repeated ? reflection->GetRepeatedInt32(message, field, index) : reflection->GetInt32(message, field);
    // The 64-bit integer type may be `long` on some platforms, which QVariant's constructors do
    // not take unambiguously; the cast picks the exact Qt type.
    case FieldDescriptor::CPPTYPE_INT64:
        return qlonglong(repeated ? reflection->GetRepeatedInt64(message, field, index)
                                  : reflection->GetInt64(message, field));
    case FieldDescriptor::CPPTYPE_UINT32:
        return repeated ? reflection->GetRepeatedUInt32(message, field, index) : reflection->GetUInt32(message, field);
    case FieldDescriptor::CPPTYPE_UINT64:
        return qulonglong(repeated ? reflection->GetRepeatedUInt64(message, field, index)
                                   : reflection->GetUInt64(message, field));
    case FieldDescriptor::CPPTYPE_DOUBLE:
        return repeated ? reflection->GetRepeatedDouble(message, field, index) : reflection->GetDouble(message, field);
    case FieldDescriptor::CPPTYPE_FLOAT:
        return repeated ? reflection->GetRepeatedFloat(message, field, index) : reflection->GetFloat(message, field);
    case FieldDescriptor::CPPTYPE_BOOL:
        return repeated ? reflection->GetRepeatedBool(message, field, index) : reflection->GetBool(message, field);
    // An enum is given as its number, not its name.
    case FieldDescriptor::CPPTYPE_ENUM:
        return repeated ? reflection->GetRepeatedEnumValue(message, field, index)
                        : reflection->GetEnumValue(message, field);
    case FieldDescriptor::CPPTYPE_STRING:
        return QString::fromStdString(repeated ? reflection->GetRepeatedString(message, field, index)
                                               : reflection->GetString(message, field));
    case FieldDescriptor::CPPTYPE_MESSAGE:
        return TransferDictionary::of(repeated ? reflection->GetRepeatedMessage(message, field, index)
                                               : reflection->GetMessage(message, field));
    }
    return {};
}

} // namespace

QVariantMap TransferDictionary::of(const Message& message)
{
    QVariantMap dictionary;
    std::vector<const FieldDescriptor*> fields;
    // Lists singular fields that are set and repeated fields with at least one element, so an
    // empty list gets no key in the map.
    message.GetReflection()->ListFields(message, &fields);
    for (const FieldDescriptor* field : fields) {
        const QString name = QString::fromStdString(field->name());
        if (!field->is_repeated()) {
            dictionary.insert(name, valueOf(message, field, 0));
            continue;
        }
        // A repeated field stays a list even with a single element: one value 7 becomes a list
        // holding 7, not a bare 7.
        QVariantList list;
        const int size = message.GetReflection()->FieldSize(message, field);
        list.reserve(size);
        for (int index = 0; index < size; ++index)
            list.append(valueOf(message, field, index));
        dictionary.insert(name, list);
    }
    return dictionary;
}
