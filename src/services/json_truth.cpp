/*
 * Reduces a JSON value to yes or no with one switch over its type: booleans stand as they are,
 * numbers count when not zero, texts, lists, objects and binary data count when not empty, and
 * null and a discarded parse result never count.
 */
#include "services/json_truth.h"

#include <cstdint>
#include <string>

namespace orb {

bool is_true_like(const nlohmann::ordered_json& value) {
    using Type = nlohmann::ordered_json::value_t;
    switch (value.type()) {
        case Type::boolean:
            return value.get<bool>();
        case Type::number_integer:
            return value.get<std::int64_t>() != 0;
        case Type::number_unsigned:
            return value.get<std::uint64_t>() != 0;
        case Type::number_float:
            return value.get<double>() != 0.0;
        case Type::string:
            return !value.get_ref<const std::string&>().empty();
        case Type::array:
        case Type::object:
            return !value.empty();
        case Type::binary:
            return !value.get_binary().empty();
        case Type::null:
        case Type::discarded:
            return false;
    }
    return false;
}

}  // namespace orb
