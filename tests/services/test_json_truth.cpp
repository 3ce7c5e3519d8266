// The one truth rule of JSON values that the release check, the event log and the catalogue's
// answers share.
#include <gtest/gtest.h>

#include "services/json_truth.h"

using nlohmann::ordered_json;

TEST(JsonTruth, NothingLikeValuesAreFalseEverythingElseTrue) {
    struct Case {
        const char* json;
        bool true_like;
    };
    const Case cases[] = {
        {"true", true},
        {"false", false},
        {"null", false},
        {"0", false},
        {"-0", false},
        {"0.0", false},
        {"-0.0", false},
        {"1", true},
        {"-1", true},
        {"0.001", true},
        {"18446744073709551615", true},  // the largest unsigned: not read as a signed -1 or 0
        {"9223372036854775808", true},
        {R"("")", false},
        {R"("1")", true},
        {R"("0")", true},  // a text is true when it is not empty, whatever it says
        {R"("false")", true},
        {R"(" ")", true},
        {"[]", false},
        {"[0]", true},
        {"[null]", true},
        {"{}", false},
        {R"({"ok":false})", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(orb::is_true_like(ordered_json::parse(c.json)), c.true_like) << c.json;
    }
    EXPECT_FALSE(orb::is_true_like(ordered_json::parse("{", nullptr, false)));  // what is not JSON
}
