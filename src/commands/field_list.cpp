/*
 * Splits a reply at commas and throws when too few fields result, keeping surplus ones.
 */
#include "commands/field_list.h"

namespace tarno {

FieldList::FieldList(const std::string& reply, size_t minimumFields) : fields_(splitFields(reply, ",")) {
    if (fields_.size() < minimumFields) throw MalformedReply{};
}

}  // namespace tarno
