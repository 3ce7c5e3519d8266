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
// A as a colleague's save registered it, held by the catalogue; and A back from the editor after a
// change this window registered was taken back (the registration's 001, a new 005).
const CatalogueRecord A_COLLEAGUES =
    book({MarcField::control("001", "VKR7"), MarcField::control("005", "20250101101010.0"),
          df("245", {sub('a', "Lalka")}, '1', '0')});
const CatalogueRecord A_TAKEN_BACK =
    book({MarcField::control("001", "VKR2"), MarcField::control("005", "20260104101010.0"),
          df("245", {sub('a', "Lalka")}, '1', '0')});
// A draft of A in the review list, as the window got it.
const CatalogueRecord A_DRAFT =
    book({MarcField::control("001", "d1"), MarcField::control("005", "20250202101010.0"),
          df("245", {sub('a', "Lalka")}, '1', '0')});

// Covers by the digest of their bytes.
const QString X = QStringLiteral("11111111111111111111111111111111");  // one the cataloguer chooses
const QString Y = QStringLiteral("22222222222222222222222222222222");  // another file
const QString P = QStringLiteral("33333333333333333333333333333333");  // the placeholder

CoverToSend chosen(const QString& md5) { return {QStringLiteral("okladka.png"), md5, false}; }
// The draft's cover, kept by the window, and the draft's identifier.
const QString Z = QStringLiteral("44444444444444444444444444444444");
constexpr qint64 DRAFT_ID = 9;
const CoverToSend KEPT{QStringLiteral("szkic_9_1.png"), Z, false};
const CoverToSend PLACEHOLDER{QStringLiteral("cover_placeholder.png"), P, true};
const CoverToSend NO_COVER{};

using Event = std::function<void(CatalogueHoldings&)>;

Event created(const CatalogueRecord& r, qint64 id, const CoverToSend& cover, bool taken) {
    return [=](CatalogueHoldings& h) { h.created(r, id, cover, taken); };
}
Event refused_as_held(const CatalogueRecord& r) {
    return [=](CatalogueHoldings& h) { h.refused_as_held(r); };
}
Event found_held(const CatalogueRecord& r, QList<qint64> ids) {
    return [=](CatalogueHoldings& h) { h.found_held(r, ids); };
}
Event unanswered(const CatalogueRecord& r) {
    return [=](CatalogueHoldings& h) { h.unanswered(r); };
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
Event uploaded(const CatalogueRecord& r, const QString& md5) {
    return [=](CatalogueHoldings& h) { h.cover_uploaded(r.bytes, md5); };
}
Event draft_cover_kept(const CatalogueRecord& draft) {
    return [=](CatalogueHoldings& h) { h.draft_cover_kept(draft, DraftCover{DRAFT_ID, KEPT.path, Z}); };
}
Event sending(const CatalogueRecord& r, std::optional<qint64> replace_id = {}) {
    return [=](CatalogueHoldings& h) { h.sending(r, replace_id); };
}
Event upload_unanswered(const CatalogueRecord& r) {
    return [=](CatalogueHoldings& h) { h.cover_upload_unanswered(r.bytes); };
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
        case CoverWay::MakerUnknown:
            return "MakerUnknown";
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
        // Whose record it is cannot be told.
        {"a create whose answer was lost, then found held under an identifier this window never knew",
         {unanswered(A), found_held(A, {1}), choose(X)},
         A,
         chosen(X),
         held_as({1}),
         CoverWay::MakerUnknown,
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
         after_own_create({choose(X), uploaded(A, X)}),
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
         after_own_create({choose(X), uploaded(A, X), upload_unanswered(A)}),
         A,
         chosen(X),
         {},
         CoverWay::Ask,
         1},
        {"another cover after an upload",
         after_own_create({choose(X), uploaded(A, X), choose(Y)}),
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
        // Two creates answered with one identifier (a replace): each upload's outcome stays on the
        // form it went with.
        {"a later create under the same identifier ends the earlier form's part",
         {created(A, 1, PLACEHOLDER, true), created(A_SENT, 1, PLACEHOLDER, true), choose(X)},
         A,
         chosen(X),
         {},
         CoverWay::NotThisWindows,
         0},
        {"the later form's upload is its own",
         {created(A, 1, PLACEHOLDER, true), created(A_SENT, 1, PLACEHOLDER, true), choose(X),
          uploaded(A_SENT, X)},
         A_SENT,
         chosen(X),
         {},
         CoverWay::NoNewCover,
         0},
        {"the later form's upload whose answer was lost may go again",
         {created(A, 1, chosen(X), true), created(A_SENT, 1, PLACEHOLDER, true), choose(X),
          uploaded(A_SENT, X), upload_unanswered(A_SENT)},
         A_SENT,
         chosen(X),
         {},
         CoverWay::Ask,
         1},
        // The draft's kept cover, after a replace.
        {"a replace whose answer was lost, found under the draft's identifier: the draft's cover goes",
         {draft_cover_kept(A_DRAFT), sending(A_SENT, DRAFT_ID), unanswered(A_SENT),
          found_held(A_SENT, {DRAFT_ID})},
         A_SENT,
         KEPT,
         held_as({DRAFT_ID}),
         CoverWay::Upload,
         DRAFT_ID},
        {"the same, with other records between",
         {draft_cover_kept(A_DRAFT), sending(A_SENT, DRAFT_ID), unanswered(A_SENT), came_in(B, true),
          came_in(A_SENT, true), found_held(A_SENT, {DRAFT_ID})},
         A_SENT,
         PLACEHOLDER,
         {},
         CoverWay::Ask,
         DRAFT_ID},
        {"a replace whose answer was lost, found under another identifier: whose record is not known",
         {draft_cover_kept(A_DRAFT), sending(A_SENT, DRAFT_ID), unanswered(A_SENT), found_held(A_SENT, {3})},
         A_SENT,
         KEPT,
         {},
         CoverWay::MakerUnknown,
         0},
        {"a replace taken whose upload failed: the draft's cover goes",
         {draft_cover_kept(A_DRAFT), sending(A_SENT, DRAFT_ID), created(A_SENT, DRAFT_ID, KEPT, false)},
         A_SENT,
         KEPT,
         held_as({DRAFT_ID}),
         CoverWay::Upload,
         DRAFT_ID},
        {"a replace taken with the draft's cover: nothing more goes",
         {draft_cover_kept(A_DRAFT), sending(A_SENT, DRAFT_ID), created(A_SENT, DRAFT_ID, KEPT, true)},
         A_SENT,
         KEPT,
         {},
         CoverWay::NoNewCover,
         0},
        {"a send that replaced nothing takes no draft's cover",
         {draft_cover_kept(A_DRAFT), sending(A_SENT), created(A_SENT, 4, PLACEHOLDER, true)},
         A_SENT,
         PLACEHOLDER,
         {},
         CoverWay::NoNewCover,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CoverStep step = after(c.events).cover_step(c.refused.bytes, c.cover, c.answer);
        EXPECT_STREQ(name_of(step.way), name_of(c.way));
        if (c.way == CoverWay::Ask || c.way == CoverWay::Upload || c.way == CoverWay::NotHeldThere) {
            EXPECT_EQ(step.record_id, c.id);
        }
        // The cover that goes: the cataloguer's chosen one, else the draft's kept one.
        if (c.way == CoverWay::Ask || c.way == CoverWay::Upload) {
            EXPECT_EQ(step.cover.md5, c.cover.md5 == X || c.cover.md5 == Y ? c.cover.md5 : std::optional(Z));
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
        {"sent: found by the content it was made from", {created(A_SENT, 1, PLACEHOLDER, true)}, A_LATER,
         A_SENT, A_SENT, H::Yes, 1},
        {"sent: found by its own content", {created(A_SENT, 1, PLACEHOLDER, true)}, A_SENT, A_SENT, A_SENT,
         H::Yes, 1},
        {"sent, other books, then found again",
         {created(A_SENT, 1, PLACEHOLDER, true), came_in(B, true), came_in(B_LATER, false),
          came_in(A_LATEST, false)},
         A_LATEST,
         A_SENT,
         A_SENT,
         H::Yes,
         1},
        {"registered with a new 001: not registered again",
         {created(A_REGISTERED, 5, PLACEHOLDER, true)},
         A,
         A_REGISTERED,
         A_REGISTERED,
         H::Yes,
         5},
        {"a real change is a new record", {created(A_SENT, 1, PLACEHOLDER, true)}, B, B, {}, H::Unknown,
         {}},
        {"a lost answer: the form goes again as it was sent", {unanswered(A_SENT)}, A_LATER, A_SENT, A_SENT,
         H::Unanswered, {}},
        {"a lost answer, then created", {unanswered(A_SENT), created(A_SENT, 3, NO_COVER, false)}, A,
         A_SENT, A_SENT, H::Yes, 3},
        {"a taken form beside an unconfirmed one", {created(A_SENT, 1, PLACEHOLDER, true),
         unanswered(A_REGISTERED)}, A_LATER, A_SENT, A_SENT, H::Yes, 1},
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
        // 001 and 005 set aside: one content.
        {"a colleague's registered copy beside its National Library copy: the held copy goes",
         {came_in(A_COLLEAGUES, true), came_in(A, false)}, A_LATER, A_COLLEAGUES, A_COLLEAGUES, H::Yes, {}},
        {"this window's own goes before a colleague's held duplicate",
         {created(A_SENT, 1, PLACEHOLDER, true), came_in(A_COLLEAGUES, true), came_in(A, false)}, A_LATEST,
         A_SENT, A_SENT, H::Yes, 1},
        {"the record in the window itself, held, goes before one held had later",
         {came_in(A_COLLEAGUES, true), found_held(A_LATER, {4})}, A_COLLEAGUES, A_COLLEAGUES, A_COLLEAGUES,
         H::Yes, {}},
        {"else the held form had last", {came_in(A_COLLEAGUES, true), found_held(A_LATER, {4})}, A_LATEST,
         A_LATER, A_LATER, H::Yes, {}},
        {"an edit taken back after a save registered it: the form sent before goes",
         {created(A_SENT, 1, PLACEHOLDER, true), created(B_LATER, 5, PLACEHOLDER, true)}, A_TAKEN_BACK, A_SENT,
         A_SENT, H::Yes, 1},
        {"of two unknown forms the one had last goes, by when it was last had",
         {came_in(A, false), came_in(A_LATER, false), came_in(A, false)}, A_LATEST, A, {}, H::Unknown, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CatalogueHoldings holdings = after(c.events);
        const FormToGo go = holdings.form_to_go(c.before);
        EXPECT_EQ(go.form.bytes, c.sent.bytes);
        EXPECT_EQ(static_cast<int>(go.held), static_cast<int>(c.held ? c.known : H::Unknown));
        const KnownForm* held = holdings.held_form(c.before);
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

// After a send, a save of the same content writes what that send sent while the catalogue is known
// to hold it: taken, refused as held, or found by a question about a send that got no answer.
TEST(CatalogueHoldings, ASaveAfterASendWritesTheFormThatWent) {
    struct Case {
        const char* what;
        std::vector<Event> events;
        CatalogueRecord in_window;
        std::optional<CatalogueRecord> written;  // nothing: the save's own rules
    };
    const std::vector<Case> cases = {
        {"never sent", {came_in(A, true)}, A_LATER, {}},
        {"taken", {sending(A_SENT), created(A_SENT, 1, PLACEHOLDER, true)}, A_LATER, A_SENT},
        {"refused as held, another form of it held beside",
         {came_in(A_COLLEAGUES, true), came_in(A_LATER, false), sending(A_SENT), refused_as_held(A_SENT)}, A_LATER,
         A_SENT},
        {"no answer, then found by its digest", {sending(A_SENT), unanswered(A_SENT), found_held(A_SENT, {2})},
         A_LATEST, A_SENT},
        {"no answer, not yet asked", {sending(A_SENT), unanswered(A_SENT)}, A_LATEST, {}},
        {"refused otherwise", {came_in(A, true), sending(A)}, A_LATER, {}},
        {"a real change since", {sending(A_SENT), created(A_SENT, 1, PLACEHOLDER, true)}, B, {}},
        {"another record came in since",
         {sending(A_SENT), created(A_SENT, 1, PLACEHOLDER, true), came_in(A_LATER, false)}, A_LATER, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CatalogueHoldings holdings = after(c.events);
        const KnownForm* sent = holdings.sent_form(c.in_window);
        ASSERT_EQ(sent != nullptr, c.written.has_value());
        if (sent) {
            EXPECT_EQ(sent->form.bytes, c.written->bytes);
        }
    }
}

// Every form of the content whose create got no answer is asked about, not only the last.
TEST(CatalogueHoldings, EveryUnansweredFormOfTheContentIsAskedAbout) {
    const CatalogueHoldings holdings =
        after({unanswered(A_SENT), unanswered(A_REGISTERED), unanswered(B), found_held(A_REGISTERED, {3})});
    std::vector<QByteArray> asked;
    for (const CatalogueRecord& r : holdings.unanswered_forms(A_LATEST)) asked.push_back(r.bytes);
    EXPECT_EQ(asked, std::vector<QByteArray>{A_SENT.bytes});
    const CatalogueHoldings two = after({unanswered(A_SENT), unanswered(A_REGISTERED)});
    EXPECT_EQ(two.unanswered_forms(A).size(), 2u);
}
