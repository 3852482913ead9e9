/*
 * Walks a protobuf message by reflection and empties, in place, the string fields that are not
 * valid UTF-8, descending into nested messages at any depth.
 */
#include "exchange/proto/InvalidUtf8Strings.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <QByteArrayView>

#include <string>

namespace {

bool isValidUtf8(const std::string& text)
{
    return QByteArrayView(text.data(), qsizetype(text.size())).isValidUtf8();
}

} // namespace

void InvalidUtf8Strings::blank(google::protobuf::Message& message)
{
    using google::protobuf::FieldDescriptor;
    const auto* reflection = message.GetReflection();
    const auto* type = message.GetDescriptor();
    for (int i = 0; i < type->field_count(); ++i) {
        const FieldDescriptor* field = type->field(i);
        // Tests the declared type, not the C++ type, because bytes fields share the latter with
        // strings and may hold any bytes.
        if (field->type() == FieldDescriptor::TYPE_STRING) {
            if (field->is_repeated()) {
                for (int k = 0; k < reflection->FieldSize(message, field); ++k) {
                    std::string scratch;
                    // Emptied, not removed, so the count and the positions of the other entries
                    // stay the same.
                    if (!isValidUtf8(reflection->GetRepeatedStringReference(message, field, k, &scratch)))
                        reflection->SetRepeatedString(&message, field, k, std::string());
                }
            } else if (reflection->HasField(message, field)) {
                // The returned reference may point into scratch, which must therefore outlive the
                // check.
                std::string scratch;
                if (!isValidUtf8(reflection->GetStringReference(message, field, &scratch)))
                    reflection->SetString(&message, field, std::string());
            }
        } else if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
            if (field->is_repeated()) {
                for (int k = 0; k < reflection->FieldSize(message, field); ++k)
                    blank(*reflection->MutableRepeatedMessage(&message, field, k));
            } else if (reflection->HasField(message, field)) {
                // Reached only for a field that is set, as MutableMessage() would otherwise create
                // it.
                blank(*reflection->MutableMessage(&message, field));
            }
        }
    }
}
