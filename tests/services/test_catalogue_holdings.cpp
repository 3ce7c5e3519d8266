// What the main window knows the catalogue holds, without a window or a server: the events of the
// window's roads in order, then the roads' questions (which form of a content goes, whether and
// where a cover may go).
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
// A as a send set its 001, and as a save's registration renumbered it.
const CatalogueRecord A_SENT = book({MarcField::control("001", "s1"), df("245", {sub('a', "Lalka")}, '1', '0')});
const CatalogueRecord A_REGISTERED =
    book({MarcField::control("001", "VKR1"), MarcField::control("005", "20260102101010.0"),
          df("245", {sub('a', "Lalka")}, '1', '0')});

// Covers by the digest of their bytes.
const QString X = QStringLiteral("11111111111111111111111111111111");  // one the cataloguer chooses
const QString Y = QStringLiteral("22222222222222222222222222222222");  // another file
const QString P = QStringLiteral("33333333333333333333333333333333");  // the placeholder

CoverToSend chosen(const QString& md5) { return {QStringLiteral("okladka.png"), md5, false}; }
const CoverToSend PLACEHOLDER{QStringLiteral("cover_placeholder.png"), P, true};
const CoverToSend NO_COVER{};

using Event = std::function<void(CatalogueHoldings&)>;

// `from`: the record the send or the save had before it set the 001 of `r`.
Event created(const CatalogueRecord& r, qint64 id, const CoverToSend& cover, bool taken,
              const std::optional<CatalogueRecord>& from = {}) {
    return [=](CatalogueHoldings& h) {
        h.created(r, from ? std::optional(from->record) : std::nullopt, id, cover, taken);
    };
}
Event refused_as_held(const CatalogueRecord& r, const std::optional<CatalogueRecord>& from = {}) {
    return [=](CatalogueHoldings& h) { h.refused_as_held(r, from ? std::optional(from->record) : std::nullopt); };
}
Event found_held(const CatalogueRecord& r, QList<qint64> ids) {
    return [=](CatalogueHoldings& h) { h.found_held(r, ids); };
}
Event unanswered(const CatalogueRecord& r, const std::optional<CatalogueRecord>& from = {}) {
    return [=](CatalogueHoldings& h) { h.unanswered(r, from ? std::optional(from->record) : std::nullopt); };
}
Event came_in(const CatalogueRecord& r, bool from_catalogue) {
    return [=](CatalogueHoldings& h) {
        h.another_record();
        h.came_in(r, from_catalogue);
    };
}
Event choose(const QString& md5) {
    return [=](CatalogueHoldings& h) { h.cover_chosen(md5); };
}
const Event CLEAR_COVER = [](CatalogueHoldings& h) { h.cover_cleared(); };
const Event ANOTHER_RECORD = [](CatalogueHoldings& h) { h.another_record(); };
Event asked(const CatalogueRecord& r, DigestAnswer answer) {
    return [=](CatalogueHoldings& h) { h.cover_question_answered(r.bytes, answer); };
}
Event uploaded(qint64 id, const QString& md5) {
    return [=](CatalogueHoldings& h) { h.cover_uploaded(id, md5); };
}
Event upload_unanswered(qint64 id) {
    return [=](CatalogueHoldings& h) { h.cover_upload_unanswered(id); };
}

DigestAnswer held_as(QList<qint64> ids) { return {DigestAnswer::Held::Yes, ids}; }
const DigestAnswer NOT_HELD{DigestAnswer::Held::No, {}};
const DigestAnswer FAILED{DigestAnswer::Held::Unknown, {}};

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

TEST(CatalogueHoldings, TheDigestIsTheCataloguesLowerCaseMd5) {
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
         {found_held(A, {7}), choose(X)},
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
         {unanswered(A), found_held(A, {1}), choose(X)},
         A,
         chosen(X),
         held_as({1}),
         CoverWay::NotThisWindows,
         0},
        {"created here, but another book refused",
         after_own_create({choose(X)}),
         B,
         chosen(X),
         {},
         CoverWay::NotThisWindows,
         0},
        {"the question named another record: the next send does not ask",
         after_own_create({choose(X), asked(A, held_as({2}))}),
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
         after_own_create({unanswered(A), found_held(A, {2}), choose(X)}),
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
        {"the question names the record: uploaded", after_own_create({choose(X)}), A, chosen(X), held_as({1}),
         CoverWay::Upload, 1},
        {"the question lists the record second: uploaded", after_own_create({choose(X)}), A, chosen(X),
         held_as({2, 1}), CoverWay::Upload, 1},
        {"the question names another record", after_own_create({choose(X)}), A, chosen(X), held_as({2}),
         CoverWay::NotHeldThere, 1},
        {"the question finds it not held", after_own_create({choose(X)}), A, chosen(X), NOT_HELD,
         CoverWay::NotHeldThere, 1},
        {"the question fails", after_own_create({choose(X)}), A, chosen(X), FAILED, CoverWay::NoIdentifier,
         0},
        {"the row names no identifier", after_own_create({choose(X)}), A, chosen(X), held_as({}),
         CoverWay::NoIdentifier, 0},
        {"a failed question leaves it this window's",
         after_own_create({choose(X), asked(A, FAILED)}),
         A,
         chosen(X),
         {},
         CoverWay::Ask,
         1},
        {"the question naming it leaves it this window's",
         after_own_create({choose(X), asked(A, held_as({1}))}),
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
        {"created here, then other books, then back: still this window's",
         after_own_create({came_in(B, true), came_in(A_LATER, false), choose(X)}),
         A,
         chosen(X),
         {},
         CoverWay::Ask,
         1},
        {"its unconfirmed copy found under its own identifier, listed second",
         after_own_create({unanswered(A), found_held(A, {2, 1}), choose(X)}),
         A,
         chosen(X),
         {},
         CoverWay::Ask,
         1},
        {"registered by a save",
         {created(A, 5, PLACEHOLDER, true), choose(X)},
         A,
         chosen(X),
         held_as({5}),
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

// The lookup by content through the events of the roads: which form of the record in the window
// goes (`before` as the editor handed it back or as it came in), which form is held, and whether
// it is this window's own. One catalogue record per content, whatever the 005 an editor round trip stamps,
// the 001 a send or a save set, or the records that came in between.
TEST(CatalogueHoldings, TheLookupByContentGivesOneFormPerContent) {
    struct Case {
        const char* what;
        std::vector<Event> events;
        CatalogueRecord before;
        CatalogueRecord sent;                 // what goes
        std::optional<CatalogueRecord> held;  // the held form afterwards
        KnownForm::Held known;
        std::optional<qint64> own;  // the window's own record, with this identifier (0: none named)
    };
    using H = KnownForm::Held;
    const std::vector<Case> cases = {
        {"nothing known: the record itself", {}, A_LATER, A_LATER, {}, H::Unknown, {}},
        {"a record that came in goes as it came, not with an editor's 005", {came_in(A, false)}, A_LATER, A,
         {}, H::Unknown, {}},
        {"the last form that came in", {came_in(A, false), came_in(B, false), came_in(A_LATER, false)},
         A_LATEST, A_LATER, {}, H::Unknown, {}},
        {"a catalogue candidate goes as it came", {came_in(A, true)}, A_LATER, A, A, H::Yes, {}},
        {"a catalogue candidate beside the National Library's copy",
         {came_in(A_LATER, false), came_in(A, true)},
         A_LATEST,
         A,
         A,
         H::Yes,
         {}},
        {"sent: found by the content it was made from", {created(A_SENT, 1, PLACEHOLDER, true, A)}, A_LATER,
         A_SENT, A_SENT, H::Yes, 1},
        {"sent: found by its own content", {created(A_SENT, 1, PLACEHOLDER, true, A)}, A_SENT, A_SENT, A_SENT,
         H::Yes, 1},
        {"sent, other books, then found again",
         {created(A_SENT, 1, PLACEHOLDER, true, A), came_in(B, true), came_in(B_LATER, false),
          came_in(A_LATEST, false)},
         A_LATEST,
         A_SENT,
         A_SENT,
         H::Yes,
         1},
        {"registered with a new 001: not registered again",
         {created(A_REGISTERED, 5, PLACEHOLDER, true, A_LATER)},
         A,
         A_REGISTERED,
         A_REGISTERED,
         H::Yes,
         5},
        {"a real change is a new record", {created(A_SENT, 1, PLACEHOLDER, true, A)}, B, B, {}, H::Unknown,
         {}},
        {"a lost answer: the form goes again as it was sent", {unanswered(A_SENT, A)}, A_LATER, A_SENT, A_SENT,
         H::Unanswered, {}},
        {"a lost answer, then created", {unanswered(A_SENT, A), created(A_SENT, 3, NO_COVER, false, A)}, A,
         A_SENT, A_SENT, H::Yes, 3},
        {"a taken form beside an unconfirmed one", {created(A_SENT, 1, PLACEHOLDER, true, A),
         unanswered(A_REGISTERED, A)}, A_LATER, A_SENT, A_SENT, H::Yes, 1},
        {"refused as held: held, not this window's", {refused_as_held(A)}, A_LATER, A, A, H::Yes, {}},
        {"found held by its digest", {found_held(A, {4})}, A_LATER, A, A, H::Yes, {}},
        {"the question named another record: held there, not this window's",
         {created(A, 1, PLACEHOLDER, true), asked(A, held_as({2}))},
         A_LATER,
         A,
         A,
         H::Yes,
         {}},
        {"found again listing its own identifier second",
         {created(A, 1, PLACEHOLDER, true), unanswered(A), found_held(A, {2, 1})},
         A_LATER,
         A,
         A,
         H::Yes,
         1},
        {"created without an identifier", {created(A, 0, PLACEHOLDER, false)}, A_LATER, A, A, H::Yes, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CatalogueHoldings holdings = after(c.events);
        const FormToGo go = holdings.form_to_go(c.before);
        EXPECT_EQ(go.form.bytes, c.sent.bytes);
        EXPECT_EQ(static_cast<int>(go.held), static_cast<int>(c.held ? c.known : H::Unknown));
        const KnownForm* held = holdings.held_form(c.before.record);
        ASSERT_EQ(held != nullptr, c.held.has_value());
        if (!held) continue;
        EXPECT_EQ(held->form.bytes, c.held->bytes);
        EXPECT_EQ(static_cast<int>(held->held), static_cast<int>(c.known));
        ASSERT_EQ(held->own.has_value(), c.own.has_value());
        if (c.own) {
            EXPECT_EQ(held->own->record_id.value_or(0), *c.own);
        }
    }
}
