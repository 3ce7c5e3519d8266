#pragma once
// The truth of a JSON value wherever a service reads a flag or a list that may come as "nothing":
// the release's `ok`, the `ok` of a logged event, the catalogue's `results` and its empty answers.
#include <nlohmann/json.hpp>

namespace orb {

// True for true, a number other than zero, and a text, list or object that is not empty; false for
// false, null, 0, an empty text, an empty list and an empty object.
bool is_true_like(const nlohmann::ordered_json& value);

}  // namespace orb
