/*
 * Tests MarcRecord and MarcField for how tags are classed, for field identities, for copying and
 * for looking up subfield values. A FieldId must keep naming the same field while other fields are
 * removed, inserted or reordered. A copied or duplicated field must get an id of its own, even
 * while its content still compares equal to the original's. sample() is a shared fixture with two
 * 650 fields, so lookups by tag find several matches in record order.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "marc/marc_record.h"

using namespace orb;

namespace {

// The order is 001, 650 Koty, 245, 650 Psy; the second 650 comes after the 245, so fields_of must
// follow record order.
MarcRecord sample() {
    MarcRecord r;
    r.append_field(MarcField::control("001", "b123"));
    r.append_field(MarcField::data_field("650", ' ', '7', {{'a', "Koty"}}));
    r.append_field(MarcField::data_field("245", '1', '0', {{'a', "Tytuł"}}));
    r.append_field(MarcField::data_field("650", ' ', '7', {{'a', "Psy"}}));
    return r;
}

}  // namespace

TEST(MarcRecord, KindFollowsTheTag) {
    struct Case {
        const char* tag;
        bool control;
    } cases[] = {{"001", true},  {"009", true},  {"010", false},
                 {"245", false}, {"00A", false}, {"FMT", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(MarcField::is_control_tag(c.tag), c.control) << c.tag;
    }
}

TEST(MarcRecord, FieldIdentitySurvivesChangesAroundIt) {
    MarcRecord r = sample();
    // The id of "Psy" is taken before the first 650 is removed and a field is inserted at index 0.
    // Both steps shift indexes, yet lookup by id must still find it.
    const FieldId psy = r.fields_of("650").at(1).id();
    r.remove_field(r.fields_of("650").at(0).id());
    r.insert_at(0, MarcField::control("005", "x"));
    ASSERT_NE(r.field_by_id(psy), nullptr);
    EXPECT_EQ(r.field_by_id(psy)->first_value('a'), "Psy");
    // Removal by id succeeds once; the stale id then finds nothing and a second removal returns
    // false.
    EXPECT_TRUE(r.remove_field(psy));
    EXPECT_EQ(r.field_by_id(psy), nullptr);
    EXPECT_FALSE(r.remove_field(psy));
}

TEST(MarcRecord, AppendingACopyGivesItAnIdentityOfItsOwn) {
    MarcRecord r = sample();
    MarcField f = *r.first_field("245");
    // append_field returns a fresh id, so removing by the original's id removes only the original
    // 245 and leaves the copy.
    const FieldId copy = r.append_field(f);
    EXPECT_NE(copy, f.id());
    EXPECT_EQ(r.fields_of("245").size(), 2);
    r.remove_field(f.id());
    EXPECT_EQ(r.fields_of("245").size(), 1);
}

TEST(MarcRecord, DeepCopyIsIndependent) {
    MarcRecord r = sample();
    // Copy assignment duplicates the leader and the fields. Changing the copy's leader, subfield
    // value or indicator, or removing its fields, leaves r as built: 24 blank leader characters,
    // "Tytuł", indicator '1' and two 650 fields.
    MarcRecord copy = r;
    copy.set_leader(QString(24, 'x'));
    copy.first_field("245")->subfields()[0].value = "Inny";
    copy.first_field("245")->set_indicator1('0');
    copy.remove_fields("650");
    EXPECT_EQ(r.first_field("245")->first_value('a'), "Tytuł");
    EXPECT_EQ(r.first_field("245")->indicator1(), '1');
    EXPECT_EQ(r.fields_of("650").size(), 2);
    EXPECT_EQ(r.leader(), QString(24, ' '));
}

TEST(MarcRecord, ValuesOfACodeKeepEmptyOnesAndOrder) {
    MarcField f = MarcField::data_field("245", '0', '0', {{'a', ""}, {'b', "B"}, {'a', "X"}});
    EXPECT_EQ(f.values('a'), QStringList({"", "X"}));
    EXPECT_EQ(f.first_value('a'), "");
    EXPECT_EQ(f.first_value('z'), "");
}

TEST(MarcRecord, FirstFieldOfAMissingTagIsNothing) {
    MarcRecord r = sample();
    EXPECT_EQ(r.first_field("100"), nullptr);
    EXPECT_EQ(r.remove_fields("100"), 0);
    // remove_fields returns how many were removed: 0 for a missing tag and 2 for both 650s. That
    // leaves 001 and 245 in their order.
    EXPECT_EQ(r.remove_fields("650"), 2);
    EXPECT_EQ(r.field_count(), 2);
    EXPECT_EQ(r.fields().at(1).tag(), "245");
}

TEST(MarcRecord, ReplacingTheSequenceKeepsIdentitiesAndSeparatesDuplicates) {
    MarcRecord r = sample();
    QList<MarcField> reordered = r.fields();
    std::reverse(reordered.begin(), reordered.end());
    const FieldId first = reordered.first().id();
    reordered.append(reordered.first());  // the same field twice
    // After reversing, the first field is the old last 650. Appending it again makes 5 fields, and
    // set_fields keeps the known id on the first but gives the duplicate a new one.
    r.set_fields(reordered);
    ASSERT_EQ(r.field_count(), 5);
    EXPECT_EQ(r.fields().first().id(), first) << "a reordered field keeps its identity";
    // Field equality compares content here, not identity, which is why the next line can see
    // different ids.
    EXPECT_EQ(r.fields().first(), r.fields().last());
    EXPECT_NE(r.fields().first().id(), r.fields().last().id());
    EXPECT_EQ(r.index_of(first), 0);
}
