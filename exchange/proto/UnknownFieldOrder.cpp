/*
 * Walks a message tree through reflection and sorts each unknown field set it meets, in place. The
 * message's own set comes first, then the submessages that are present, each through another call
 * of apply. Inside a set, sortSet treats the nested groups before the fields around them.
 */
#include "exchange/proto/UnknownFieldOrder.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/unknown_field_set.h>

#include <algorithm>
#include <numeric>
#include <tuple>
#include <vector>

namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::UnknownField;
using google::protobuf::UnknownFieldSet;

// The enumeration of UnknownField::Type is already varint, fixed32, fixed64, length-delimited,
// group: the order of the wire format rules.
bool writtenBefore(const UnknownField& a, const UnknownField& b)
{
    return std::make_tuple(a.number(), int(a.type())) < std::make_tuple(b.number(), int(b.type()));
}

void sortSet(UnknownFieldSet& set)
{
    for (int i = 0; i < set.field_count(); ++i) {
        if (set.field(i).type() == UnknownField::TYPE_GROUP)
            sortSet(*set.mutable_field(i)->mutable_group());
    }
    bool sorted = true;
    // Equal neighbours count as sorted; only a field that belongs strictly before its predecessor
    // ends the scan.
    for (int i = 1; i < set.field_count() && sorted; ++i)
        sorted = !writtenBefore(set.field(i), set.field(i - 1));
    if (sorted)
        return;

    std::vector<int> order(size_t(set.field_count()));
    std::iota(order.begin(), order.end(), 0);
    // The stable sort keeps arrival order among equals: numbers 5, 3, 5 of one kind give the
    // indexes 1, 0, 2.
    std::stable_sort(order.begin(), order.end(),
                     [&set](int a, int b) { return writtenBefore(set.field(a), set.field(b)); });
    UnknownFieldSet reordered;
    for (int index : order)
        reordered.AddField(set.field(index));
    set.Swap(&reordered);
}

} // namespace

void UnknownFieldOrder::apply(google::protobuf::Message& message)
{
    const auto* reflection = message.GetReflection();
    if (!reflection->GetUnknownFields(message).empty())
        sortSet(*reflection->MutableUnknownFields(&message));

    const auto* type = message.GetDescriptor();
    for (int i = 0; i < type->field_count(); ++i) {
        const FieldDescriptor* field = type->field(i);
        if (field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE)
            continue;
        if (field->is_repeated()) {
            for (int k = 0; k < reflection->FieldSize(message, field); ++k)
                apply(*reflection->MutableRepeatedMessage(&message, field, k));
        } else if (reflection->HasField(message, field)) {
            // MutableMessage would create an absent submessage and so mark it present, which is
            // why HasField is asked first.
            apply(*reflection->MutableMessage(&message, field));
        }
    }
}
