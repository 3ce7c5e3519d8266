// What the main window knows the catalogue holds, without a window or a server: the events of the
// window's roads in order, then the roads' questions (what a send carries, whether and where a
// cover may go).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "services/catalogue_holdings.h"
#include "support/record_builders.h"

using namespace orb;
using namespace orb::testing;

namespace {

CatalogueRecord book(const QList<MarcField>& fields) {
    const MarcRecord record = record_of(fields);
    return {record, iso2709::write(record)};
}

// A, the same content with two other 005s, and B, another book.
const CatalogueRecord A = book({MarcField::control("001", "b1"), df("245", {sub('a', "Lalka")}, '1', '0')});
const CatalogueRecord A_LATER =
    book({MarcField::control("001", "b1"), MarcField::control("005", "20260102101010.0"),
          df("245", {sub('a', "Lalka")}, '1', '0')});
const CatalogueRecord A_LATEST =
    book({MarcField::control("001", "b1"), MarcField::control("005", "20260103101010.0"),
          df("245", {sub('a', "Lalka")}, '1', '0')});
const CatalogueRecord B = book({MarcField::control("001", "b2"), df("245", {sub('a', "Faraon")}, '1', '0')});
const CatalogueRecord B_LATER =
    book({MarcField::control("001", "b2"), MarcField::control("005", "20260102101010.0"),
          df("245", {sub('a', "Faraon")}, '1', '0')});

// Covers by the digest of their bytes.
const QString X = QStringLiteral("11111111111111111111111111111111");  // one the cataloguer chooses
const QString Y = QStringLiteral("22222222222222222222222222222222");  // another file
const QString P = QStringLiteral("33333333333333333333333333333333");  // the placeholder

CoverToSend chosen(const QString& md5) { return {QStringLiteral("okladka.png"), md5, false}; }
const CoverToSend PLACEHOLDER{QStringLiteral("cover_placeholder.png"), P, true};
const CoverToSend NO_COVER{};

using Event = std::function<void(CatalogueHoldings&)>;

Event created(const CatalogueRecord& r, qint64 id, const CoverToSend& cover, bool taken) {
    return [=](CatalogueHoldings& h) { h.created(r, id, cover, taken); };
}
Event refused_as_held(const CatalogueRecord& r) {
    return [=](CatalogueHoldings& h) { h.refused_as_held(r); };
}
Event found_held(const CatalogueRecord& r, std::optional<qint64> id) {
    return [=](CatalogueHoldings& h) { h.found_held(r, id); };
}
Event unanswered(const CatalogueRecord& r) {
    return [=](CatalogueHoldings& h) { h.unanswered(r); };
}
Event choose(const QString& md5) {
    return [=](CatalogueHoldings& h) { h.cover_chosen(md5); };
}
const Event CLEAR_COVER = [](CatalogueHoldings& h) { h.cover_cleared(); };
const Event ANOTHER_RECORD = [](CatalogueHoldings& h) { h.another_record(); };
Event editor(const std::optional<CatalogueRecord>& before, const CatalogueRecord& result) {
    return [=](CatalogueHoldings& h) {
        h.editor_result(before ? std::optional(before->record) : std::nullopt, result.record);
    };
}
Event asked(const CatalogueRecord& r, DigestAnswer answer) {
    return [=](CatalogueHoldings& h) { h.cover_question_answered(r.bytes, answer); };
}
Event uploaded(qint64 id, const QString& md5) {
    return [=](CatalogueHoldings& h) { h.cover_uploaded(id, md5); };
}
Event upload_unanswered(qint64 id) {
    return [=](CatalogueHoldings& h) { h.cover_upload_unanswered(id); };
}

DigestAnswer held_as(std::optional<qint64> id) { return {DigestAnswer::Held::Yes, id}; }
const DigestAnswer NOT_HELD{DigestAnswer::Held::No, std::nullopt};
const DigestAnswer FAILED{DigestAnswer::Held::Unknown, std::nullopt};

CatalogueHoldings after(const std::vector<Event>& events) {
    CatalogueHoldings holdings;
    for (const Event& event : events) event(holdings);
    return holdings;
}

const char* name_of(CoverWay way) {
    switch (way) {
        case CoverWay::Ask:
            return "Ask";
        case CoverWay::Upload:
            return "Upload";
        case CoverWay::NotThisWindows:
            return "NotThisWindows";
        case CoverWay::NoNewCover:
            return "NoNewCover";
        case CoverWay::NotHeldThere:
            return "NotHeldThere";
        case CoverWay::NoIdentifier:
            return "NoIdentifier";
    }
    return "?";
}

}  // namespace

TEST(CatalogueHoldings, SameBut005TellsTheSameContentFromAChange) {
    EXPECT_TRUE(same_but_005(A.record, A.record));
    EXPECT_TRUE(same_but_005(A.record, A_LATER.record));
    EXPECT_TRUE(same_but_005(A_LATER.record, A_LATEST.record));
    EXPECT_FALSE(same_but_005(A.record, B.record));
    EXPECT_EQ(md5_hex("abc"), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
}

// A cover follows a record the catalogue refused as held only to the record this window created
// for those very bytes, under the identifier its create's answer named, when the cover is one the
// cataloguer chose for this record and not the one the record holds, and the question asked right
// before names that identifier.
TEST(CatalogueHoldings, ACoverGoesOnlyToTheRecordThisWindowCreatedConfirmedByItsDigest) {
    struct Case {
        const char* what;
        std::vector<Event> events;
        CatalogueRecord refused;
        CoverToSend cover;
        std::optional<DigestAnswer> answer;  // nothing: before the question
        CoverWay way;
        qint64 id;
    };
    const auto after_own_create = [](std::vector<Event> more) {
        std::vector<Event> events{created(A, 1, PLACEHOLDER, true)};
        events.insert(events.end(), more.begin(), more.end());
        return events;
    };
    const std::vector<Case> cases = {
        // Not this window's record.
        {"nothing held", {choose(X)}, A, chosen(X), {}, CoverWay::NotThisWindows, 0},
        {"found held by its digest",
         {found_held(A, 7), choose(X)},
         A,
         chosen(X),
         {},
         CoverWay::NotThisWindows,
         0},
        {"refused as held before this window created it",
         {refused_as_held(A), choose(X)},
         A,
         chosen(X),
         {},
         CoverWay::NotThisWindows,
         0},
        {"a create whose answer was lost, then found held",
         {unanswered(A), found_held(A, 1), choose(X)},
         A,
         chosen(X),
         held_as(1),
         CoverWay::NotThisWindows,
         0},
        {"created here, but another book refused",
         after_own_create({choose(X)}),
         B,
         chosen(X),
         {},
         CoverWay::NotThisWindows,
         0},
        {"created here, then another record came in",
         after_own_create({ANOTHER_RECORD, choose(X)}),
         A,
         chosen(X),
         {},
         CoverWay::NotThisWindows,
         0},
        {"created here, then a real change in the editor",
         after_own_create({editor(A, B), choose(X)}),
         A,
         chosen(X),
         {},
         CoverWay::NotThisWindows,
         0},
        {"the question named another record: the next send does not ask",
         after_own_create({choose(X), asked(A, held_as(2))}),
         A,
         chosen(X),
         {},
         CoverWay::NotThisWindows,
         0},
        {"the question found it not held: the next send does not ask",
         after_own_create({choose(X), asked(A, NOT_HELD)}),
         A,
         chosen(X),
         {},
         CoverWay::NotThisWindows,
         0},
        {"its unconfirmed copy found under another identifier",
         after_own_create({unanswered(A), found_held(A, 2), choose(X)}),
         A,
         chosen(X),
         {},
         CoverWay::NotThisWindows,
         0},
        // No identifier.
        {"created here, the answer naming no identifier",
         {created(A, 0, PLACEHOLDER, false), choose(X)},
         A,
         chosen(X),
         {},
         CoverWay::NoIdentifier,
         0},
        // No new cover.
        {"the placeholder", after_own_create({}), A, PLACEHOLDER, {}, CoverWay::NoNewCover, 0},
        {"the placeholder after an upload whose answer was lost",
         {choose(X), created(A, 1, chosen(X), false), CLEAR_COVER},
         A,
         PLACEHOLDER,
         {},
         CoverWay::NoNewCover,
         0},
        {"no cover at all", after_own_create({}), A, NO_COVER, {}, CoverWay::NoNewCover, 0},
        {"a cover chosen for the record before",
         {choose(X), ANOTHER_RECORD, created(A, 1, chosen(X), false)},
         A,
         chosen(X),
         {},
         CoverWay::NoNewCover,
         0},
        {"a cover downloaded with a catalogue record",
         after_own_create({}),
         A,
         chosen(Y),
         {},
         CoverWay::NoNewCover,
         0},
        {"a chosen cover whose file changed since",
         after_own_create({choose(X)}),
         A,
         chosen(Y),
         {},
         CoverWay::NoNewCover,
         0},
        {"a chosen cover cleared",
         after_own_create({choose(X), CLEAR_COVER}),
         A,
         chosen(X),
         {},
         CoverWay::NoNewCover,
         0},
        {"an unreadable chosen cover",
         after_own_create({choose({})}),
         A,
         chosen(X),
         {},
         CoverWay::NoNewCover,
         0},
        {"the cover that went with the create",
         {choose(X), created(A, 1, chosen(X), true)},
         A,
         chosen(X),
         {},
         CoverWay::NoNewCover,
         0},
        {"the cover uploaded since",
         after_own_create({choose(X), uploaded(1, X)}),
         A,
         chosen(X),
         {},
         CoverWay::NoNewCover,
         0},
        {"the cataloguer's placeholder file",
         after_own_create({choose(P)}),
         A,
         PLACEHOLDER,
         {},
         CoverWay::NoNewCover,
         0},
        // Asked, then uploaded or not.
        {"a cover chosen after the create: asked",
         after_own_create({choose(X)}),
         A,
         chosen(X),
         {},
         CoverWay::Ask,
         1},
        {"the question names the record: uploaded", after_own_create({choose(X)}), A, chosen(X), held_as(1),
         CoverWay::Upload, 1},
        {"the question names another record", after_own_create({choose(X)}), A, chosen(X), held_as(2),
         CoverWay::NotHeldThere, 1},
        {"the question finds it not held", after_own_create({choose(X)}), A, chosen(X), NOT_HELD,
         CoverWay::NotHeldThere, 1},
        {"the question fails", after_own_create({choose(X)}), A, chosen(X), FAILED, CoverWay::NoIdentifier,
         0},
        {"the row names no identifier", after_own_create({choose(X)}), A, chosen(X), held_as(std::nullopt),
         CoverWay::NoIdentifier, 0},
        {"a failed question leaves it this window's",
         after_own_create({choose(X), asked(A, FAILED)}),
         A,
         chosen(X),
         {},
         CoverWay::Ask,
         1},
        {"the question naming it leaves it this window's",
         after_own_create({choose(X), asked(A, held_as(1))}),
         A,
         chosen(X),
         {},
         CoverWay::Ask,
         1},
        {"a cover chosen before the create whose upload failed",
         {choose(X), created(A, 1, chosen(X), false)},
         A,
         chosen(X),
         {},
         CoverWay::Ask,
         1},
        {"an upload whose answer was lost: the cover may go again",
         after_own_create({choose(X), uploaded(1, X), upload_unanswered(1)}),
         A,
         chosen(X),
         {},
         CoverWay::Ask,
         1},
        {"another cover after an upload",
         after_own_create({choose(X), uploaded(1, X), choose(Y)}),
         A,
         chosen(Y),
         {},
         CoverWay::Ask,
         1},
        {"refused as held again",
         after_own_create({refused_as_held(A), choose(X)}),
         A,
         chosen(X),
         {},
         CoverWay::Ask,
         1},
        {"an unchanged editor round trip",
         after_own_create({editor(A, A_LATER), choose(X)}),
         A,
         chosen(X),
         {},
         CoverWay::Ask,
         1},
        {"a cover chosen before an unchanged round trip",
         after_own_create({choose(X), editor(A, A_LATER)}),
         A,
         chosen(X),
         {},
         CoverWay::Ask,
         1},
        {"its unconfirmed copy found under its own identifier",
         after_own_create({unanswered(A), found_held(A, 1), choose(X)}),
         A,
         chosen(X),
         {},
         CoverWay::Ask,
         1},
        {"registered by a save",
         {created(A, 5, PLACEHOLDER, true), choose(X)},
         A,
         chosen(X),
         held_as(5),
         CoverWay::Upload,
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CoverStep step = after(c.events).cover_step(c.refused.bytes, c.cover, c.answer);
        EXPECT_STREQ(name_of(step.way), name_of(c.way));
        if (c.way == CoverWay::Ask || c.way == CoverWay::Upload || c.way == CoverWay::NotHeldThere) {
            EXPECT_EQ(step.record_id, c.id);
        }
    }
}

// What a send carries, what the window knows the catalogue holds and whether the record is this
// window's own, through the events of the roads: one catalogue record per content, whatever the
// 005 an unchanged round trip through the editor stamps.
TEST(CatalogueHoldings, WhatASendCarriesAndWhatIsHeld) {
    struct Case {
        const char* what;
        std::vector<Event> events;
        CatalogueRecord out;                         // the output record when the send starts
        CatalogueRecord sent;                        // what the send carries
        std::optional<CatalogueRecord> registered;   // held afterwards
        std::optional<CatalogueRecord> unconfirmed;  // unconfirmed afterwards
        bool created_here;
        std::optional<qint64> id;
    };
    const std::vector<Case> cases = {
        {"nothing held: the output record", {}, A, A, {}, {}, false, {}},
        {"created: the same content with a new 005 goes as held",
         {created(A, 1, PLACEHOLDER, true)},
         A_LATER,
         A,
         A,
         {},
         true,
         1},
        {"created: a real change goes as it is", {created(A, 1, PLACEHOLDER, true)}, B, B, A, {}, true, 1},
        {"unconfirmed: the same content goes as it was sent", {unanswered(A)}, A_LATER, A, {}, A, false, {}},
        {"an unconfirmed send beside the registered record",
         {created(A, 1, PLACEHOLDER, true), unanswered(B)},
         B_LATER,
         B,
         A,
         B,
         true,
         1},
        {"the registered record beside an unconfirmed send",
         {created(A, 1, PLACEHOLDER, true), unanswered(B)},
         A_LATEST,
         A,
         A,
         B,
         true,
         1},
        {"unchanged round trips keep the registered record",
         {created(A, 1, PLACEHOLDER, true), editor(A, A_LATER), editor(A_LATER, A_LATEST)},
         A_LATEST,
         A,
         A,
         {},
         true,
         1},
        {"a real change lets the registered record go",
         {created(A, 1, PLACEHOLDER, true), editor(A, B)},
         A_LATER,
         A_LATER,
         {},
         {},
         false,
         {}},
        {"an unchanged round trip keeps the unconfirmed record",
         {unanswered(A), editor(A, A_LATER)},
         A_LATEST,
         A,
         {},
         A,
         false,
         {}},
        {"an unchanged round trip of another record keeps the unconfirmed one",
         {unanswered(B), editor(A, A_LATER)},
         B_LATER,
         B,
         {},
         B,
         false,
         {}},
        {"a real change lets the unconfirmed record go",
         {unanswered(B), editor(A, B_LATER), editor(B_LATER, A)},
         B_LATER,
         B_LATER,
         {},
         {},
         false,
         {}},
        {"another record lets everything go",
         {created(A, 1, PLACEHOLDER, true), unanswered(B), ANOTHER_RECORD},
         A_LATER,
         A_LATER,
         {},
         {},
         false,
         {}},
        {"refused as held: held, not this window's",
         {unanswered(A), refused_as_held(A)},
         A_LATER,
         A,
         A,
         {},
         false,
         {}},
        {"found held: held under its identifier",
         {unanswered(A), found_held(A, 4)},
         A_LATER,
         A,
         A,
         {},
         false,
         4},
        {"created after a lost answer: this window's",
         {unanswered(A), created(A, 3, NO_COVER, false)},
         A_LATER,
         A,
         A,
         {},
         true,
         3},
        {"a replace answered with the replaced record's identifier",
         {created(B, 41, PLACEHOLDER, true)},
         B_LATER,
         B,
         B,
         {},
         true,
         41},
        {"the question named another record: held there, not this window's",
         {created(A, 1, PLACEHOLDER, true), asked(A, held_as(2))},
         A_LATER,
         A,
         A,
         {},
         false,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CatalogueHoldings holdings = after(c.events);
        const CatalogueRecord sent = holdings.what_to_send(c.out);
        EXPECT_EQ(sent.bytes, c.sent.bytes);
        EXPECT_EQ(holdings.holds(c.out.record),
                  c.registered && same_but_005(c.out.record, c.registered->record));
        ASSERT_EQ(holdings.registered().has_value(), c.registered.has_value());
        if (c.registered) {
            EXPECT_EQ(holdings.registered()->bytes, c.registered->bytes);
        }
        ASSERT_EQ(holdings.unconfirmed().has_value(), c.unconfirmed.has_value());
        if (c.unconfirmed) {
            EXPECT_EQ(holdings.unconfirmed()->bytes, c.unconfirmed->bytes);
        }
        EXPECT_EQ(holdings.created_here(), c.created_here);
        EXPECT_EQ(holdings.record_id(), c.id);
    }
}
