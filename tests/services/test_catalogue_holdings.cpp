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
const CatalogueRecord A_SENT =
    book({MarcField::control("001", "s1"), df("245", {sub('a', "Lalka")}, '1', '0')});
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

// Files of two records: A (with another 005), then B; the same records with other 001s and 005s;
// B first.
CatalogueRecord file_of(const CatalogueRecord& first, const QByteArray& rest) {
    return {first.record, first.bytes + rest};
}
const CatalogueRecord AB_FILE = file_of(A_LATER, B.bytes);
const CatalogueRecord AB_FILE_LATER = file_of(A_LATEST, B_LATER.bytes);
const CatalogueRecord AB_FILE_SENT = file_of(A_SENT, B.bytes);
const CatalogueRecord BA_FILE = file_of(B, A.bytes);
// A changed in the editor.
const CatalogueRecord A_CHANGED =
    book({MarcField::control("001", "b1"), MarcField::control("005", "20260105101010.0"),
          df("245", {sub('a', "Lalka")}, '1', '0'), df("520", {sub('a', "Opis.")})});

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

// The answers to a create: a save's registration's, or with `send` a send's.
Event created(const CatalogueRecord& r, qint64 id, const CoverToSend& cover, bool taken,
              std::optional<SendOf> send = {}) {
    return [=](CatalogueHoldings& h) { h.created(r, id, cover, taken, send); };
}
Event refused_as_held(const CatalogueRecord& r, std::optional<SendOf> send = {}) {
    return [=](CatalogueHoldings& h) { h.refused_as_held(r, send); };
}
Event found_held(const CatalogueRecord& r, QList<qint64> ids) {
    return [=](CatalogueHoldings& h) { h.found_held(r, ids); };
}
Event unanswered(const CatalogueRecord& r, std::optional<SendOf> send = {}) {
    return [=](CatalogueHoldings& h) { h.unanswered(r, send); };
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
// A send, and one that replaces the draft.
const SendOf SEND{};
const SendOf REPLACE{DRAFT_ID};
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
         {draft_cover_kept(A_DRAFT), unanswered(A_SENT, REPLACE), found_held(A_SENT, {DRAFT_ID})},
         A_SENT,
         KEPT,
         held_as({DRAFT_ID}),
         CoverWay::Upload,
         DRAFT_ID},
        {"the same, with other records between",
         {draft_cover_kept(A_DRAFT), unanswered(A_SENT, REPLACE), came_in(B, true), came_in(A_SENT, true),
          found_held(A_SENT, {DRAFT_ID})},
         A_SENT,
         PLACEHOLDER,
         {},
         CoverWay::Ask,
         DRAFT_ID},
        {"a replace whose answer was lost, found under another identifier: whose record is not known",
         {draft_cover_kept(A_DRAFT), unanswered(A_SENT, REPLACE), found_held(A_SENT, {3})},
         A_SENT,
         KEPT,
         {},
         CoverWay::MakerUnknown,
         0},
        {"a replace taken whose upload failed: the draft's cover goes",
         {draft_cover_kept(A_DRAFT), created(A_SENT, DRAFT_ID, KEPT, false, REPLACE)},
         A_SENT,
         KEPT,
         held_as({DRAFT_ID}),
         CoverWay::Upload,
         DRAFT_ID},
        {"a replace taken with the draft's cover: nothing more goes",
         {draft_cover_kept(A_DRAFT), created(A_SENT, DRAFT_ID, KEPT, true, REPLACE)},
         A_SENT,
         KEPT,
         {},
         CoverWay::NoNewCover,
         0},
        {"a send that replaced nothing takes no draft's cover",
         {draft_cover_kept(A_DRAFT), created(A_SENT, 4, PLACEHOLDER, true, SEND)},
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
        {"a record that came in goes as it came, not with an editor's 005",
         {came_in(A, false)},
         A_LATER,
         A,
         {},
         H::Unknown,
         {}},
        {"the last form that came in",
         {came_in(A, false), came_in(B, false), came_in(A_LATER, false)},
         A_LATEST,
         A_LATER,
         {},
         H::Unknown,
         {}},
        {"a catalogue candidate goes as it came", {came_in(A, true)}, A_LATER, A, A, H::Yes, {}},
        {"a catalogue candidate beside the National Library's copy",
         {came_in(A_LATER, false), came_in(A, true)},
         A_LATEST,
         A,
         A,
         H::Yes,
         {}},
        {"sent: found by the content it was made from",
         {created(A_SENT, 1, PLACEHOLDER, true)},
         A_LATER,
         A_SENT,
         A_SENT,
         H::Yes,
         1},
        {"sent: found by its own content",
         {created(A_SENT, 1, PLACEHOLDER, true)},
         A_SENT,
         A_SENT,
         A_SENT,
         H::Yes,
         1},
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
        {"a real change is a new record", {created(A_SENT, 1, PLACEHOLDER, true)}, B, B, {}, H::Unknown, {}},
        {"a lost answer: the form goes again as it was sent",
         {unanswered(A_SENT)},
         A_LATER,
         A_SENT,
         A_SENT,
         H::Unanswered,
         {}},
        {"a lost answer, then created",
         {unanswered(A_SENT), created(A_SENT, 3, NO_COVER, false)},
         A,
         A_SENT,
         A_SENT,
         H::Yes,
         3},
        {"a taken form beside an unconfirmed one",
         {created(A_SENT, 1, PLACEHOLDER, true), unanswered(A_REGISTERED)},
         A_LATER,
         A_SENT,
         A_SENT,
         H::Yes,
         1},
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
         {came_in(A_COLLEAGUES, true), came_in(A, false)},
         A_LATER,
         A_COLLEAGUES,
         A_COLLEAGUES,
         H::Yes,
         {}},
        {"this window's own goes before a colleague's held duplicate",
         {created(A_SENT, 1, PLACEHOLDER, true), came_in(A_COLLEAGUES, true), came_in(A, false)},
         A_LATEST,
         A_SENT,
         A_SENT,
         H::Yes,
         1},
        {"the record in the window itself, held, goes before one held had later",
         {came_in(A_COLLEAGUES, true), found_held(A_LATER, {4})},
         A_COLLEAGUES,
         A_COLLEAGUES,
         A_COLLEAGUES,
         H::Yes,
         {}},
        {"else the held form had last",
         {came_in(A_COLLEAGUES, true), found_held(A_LATER, {4})},
         A_LATEST,
         A_LATER,
         A_LATER,
         H::Yes,
         {}},
        {"an edit taken back after a save registered it: the form sent before goes",
         {created(A_SENT, 1, PLACEHOLDER, true), created(B_LATER, 5, PLACEHOLDER, true)},
         A_TAKEN_BACK,
         A_SENT,
         A_SENT,
         H::Yes,
         1},
        {"this window's own goes before the colleague's held copy in the window",
         {created(A_SENT, 1, PLACEHOLDER, true, SEND), came_in(A_COLLEAGUES, true)},
         A_COLLEAGUES,
         A_SENT,
         A_SENT,
         H::Yes,
         1},
        // A file of several records is a content of its own; its first record alone is another.
        {"the file after its first record was sent goes whole",
         {created(A_SENT, 1, PLACEHOLDER, true, SEND), came_in(AB_FILE, false)},
         AB_FILE,
         AB_FILE,
         {},
         H::Unknown,
         {}},
        {"the first record after the file was sent goes alone",
         {created(AB_FILE, 1, PLACEHOLDER, true, SEND), came_in(A, false)},
         A,
         A,
         {},
         H::Unknown,
         {}},
        {"the file sent twice: the file that went goes again",
         {created(AB_FILE, 1, PLACEHOLDER, true, SEND)},
         AB_FILE,
         AB_FILE,
         AB_FILE,
         H::Yes,
         1},
        {"a file refused as held",
         {came_in(AB_FILE, false), refused_as_held(AB_FILE, SEND)},
         AB_FILE,
         AB_FILE,
         AB_FILE,
         H::Yes,
         {}},
        {"a catalogue candidate holding a file goes whole",
         {came_in(A, false), came_in(AB_FILE_LATER, true)},
         AB_FILE_LATER,
         AB_FILE_LATER,
         AB_FILE_LATER,
         H::Yes,
         {}},
        {"the first record beside a catalogue candidate holding its file",
         {came_in(A, false), came_in(AB_FILE_LATER, true)},
         A_LATER,
         A,
         {},
         H::Unknown,
         {}},
        {"a file held in other 005s and 001s: the held file goes",
         {came_in(AB_FILE_LATER, true), came_in(AB_FILE, false)},
         AB_FILE,
         AB_FILE_LATER,
         AB_FILE_LATER,
         H::Yes,
         {}},
        {"a file that came in goes as it came, whole, whatever the editor's 005",
         {came_in(AB_FILE, false)},
         file_of(A_LATEST, B.bytes),
         AB_FILE,
         {},
         H::Unknown,
         {}},
        {"the records of a file in another order are another content",
         {created(AB_FILE, 1, PLACEHOLDER, true, SEND)},
         BA_FILE,
         BA_FILE,
         {},
         H::Unknown,
         {}},
        {"of two unknown forms the one had last goes, by when it was last had",
         {came_in(A, false), came_in(A_LATER, false), came_in(A, false)},
         A_LATEST,
         A,
         {},
         H::Unknown,
         {}},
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
        EXPECT_EQ(static_cast<int>(held->held()), static_cast<int>(c.known));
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
        {"taken", {created(A_SENT, 1, PLACEHOLDER, true, SEND)}, A_LATER, A_SENT},
        {"refused as held, another form of it held beside",
         {came_in(A_COLLEAGUES, true), came_in(A_LATER, false), refused_as_held(A_SENT, SEND)},
         A_LATER,
         A_SENT},
        {"no answer, then found by its digest",
         {unanswered(A_SENT, SEND), found_held(A_SENT, {2})},
         A_LATEST,
         A_SENT},
        {"no answer, not yet asked", {unanswered(A_SENT, SEND)}, A_LATEST, {}},
        {"refused otherwise: nothing told", {came_in(A, true)}, A_LATER, {}},
        {"a file sent whole: the file",
         {created(AB_FILE, 1, PLACEHOLDER, true, SEND)},
         AB_FILE_LATER,
         AB_FILE},
        {"a file sent whole, its first record alone in the window",
         {created(AB_FILE, 1, PLACEHOLDER, true, SEND)},
         A_LATER,
         {}},
        {"the first record sent, the file in the window",
         {created(A_SENT, 1, PLACEHOLDER, true, SEND)},
         AB_FILE,
         {}},
        {"a real change since", {created(A_SENT, 1, PLACEHOLDER, true, SEND)}, B, {}},
        {"another record came in since",
         {created(A_SENT, 1, PLACEHOLDER, true, SEND), came_in(A_LATER, false)},
         A_LATER,
         {}},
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
    // A file's form is asked about for the file only.
    const CatalogueHoldings file = after({unanswered(AB_FILE, SEND)});
    EXPECT_TRUE(file.unanswered_forms(A_LATER).empty());
    EXPECT_EQ(file.unanswered_forms(AB_FILE_LATER).size(), 1u);
}

// "No answer came" is told once: whatever answer comes next of the form (a create's, a refusal as
// held, a question finding it held) ends the questions and the form is held.
TEST(CatalogueHoldings, AnAnswerAfterALostOneEndsTheQuestions) {
    const std::vector<std::pair<const char*, Event>> answers = {
        {"created", created(A_SENT, 3, NO_COVER, false, SEND)},
        {"refused as held", refused_as_held(A_SENT, SEND)},
        {"found held", found_held(A_SENT, {3})},
    };
    for (const auto& [what, answer] : answers) {
        SCOPED_TRACE(what);
        const CatalogueHoldings holdings = after({unanswered(A_SENT, SEND), answer});
        EXPECT_TRUE(holdings.unanswered_forms(A).empty());
        ASSERT_TRUE(holdings.held_form(A));
        EXPECT_EQ(static_cast<int>(holdings.held_form(A)->held()), static_cast<int>(KnownForm::Held::Yes));
    }
}

// The content of what goes: every record of the bytes in turn, without 001 and 005.
TEST(CatalogueHoldings, TheContentOfAFileIsEveryRecordInIt) {
    struct Case {
        const char* what;
        CatalogueRecord one, other;
        bool same;
    };
    const std::vector<Case> cases = {
        {"one record: the record's own content", {A.record, A.bytes}, A_LATER, true},
        {"line breaks and blanks after the last record are none", file_of(A, "\r\n \n"), A_LATER, true},
        {"a file of two is not its first record", AB_FILE, A_LATER, false},
        {"the same records with other 001s and 005s", AB_FILE, file_of(A_SENT, B_LATER.bytes), true},
        {"the same records in another order", AB_FILE, BA_FILE, false},
        {"a second record's line break after the last", AB_FILE, file_of(A_LATER, B.bytes + "\n"), true},
        {"bytes after the first that are no record stay part of it", file_of(A, "śmieci"), A, false},
        {"and as they are", file_of(A, "śmieci"), file_of(A_LATER, "śmiecie"), false},
        {"the same unreadable bytes after the same record", file_of(A, "śmieci"), file_of(A_LATER, "śmieci"),
         true},
        {"unreadable bytes after two records", file_of(A, B.bytes + "x"), AB_FILE, false},
        {"a DOS end-of-file byte after the last record is none", file_of(A, "\x1a"), A_LATER, true},
        {"NUL padding and a tab after the last record are none", file_of(A, QByteArray("\t\0\0", 3)), A_LATER,
         true},
        {"a line break between two records is neither's", file_of(A_LATER, "\r\n" + B.bytes), AB_FILE, true},
        {"0x1A between two records is neither's", file_of(A_LATER, "\x1a" + B.bytes + "\x1a"), AB_FILE, true},
        {"0x1A before bytes that are no record stays with them", file_of(A, "\x1aśmieci"),
         file_of(A, "śmieci"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(content_of(c.one));
        EXPECT_EQ(content_of(c.one) == content_of(c.other), c.same);
    }
}

// The editor shows and edits the first record of the form in the window: handed back unchanged but
// for its 005, the form stays as it was; changed, it takes the first record's place and the other
// records follow it as they stood, with a tail that is part of the content. One record: the
// editor's.
TEST(CatalogueHoldings, TheEditorsRecordTakesThePlaceOfTheFirstRecordOnly) {
    // A as a save's registration renumbered it in a file, and back from the editor with a new 005.
    const CatalogueRecord registered_file = file_of(A_REGISTERED, B.bytes);
    const CatalogueRecord registered_again =
        book({MarcField::control("001", "VKR1"), MarcField::control("005", "20260109101010.0"),
              df("245", {sub('a', "Lalka")}, '1', '0')});
    struct Case {
        const char* what;
        CatalogueRecord edited;
        CatalogueRecord opened_on;
        QByteArray in_window;
    };
    const std::vector<Case> cases = {
        {"only its 005 differs: the form it opened on", A_LATEST, AB_FILE, AB_FILE.bytes},
        {"no 005 at all", A, AB_FILE, AB_FILE.bytes},
        {"a field changed: the first record's place, the second after it", A_CHANGED, AB_FILE,
         A_CHANGED.bytes + B.bytes},
        {"its 001 changed: the same", A_SENT, AB_FILE, AB_FILE_SENT.bytes},
        {"the second record's content: the first record's place", B_LATER, AB_FILE, B_LATER.bytes + B.bytes},
        {"a file of one record: the editor's record", A_LATEST, A, A_LATEST.bytes},
        {"one record and a tail below 0x21: the editor's record", A_CHANGED, file_of(A_LATER, "\x1a\r\n"),
         A_CHANGED.bytes},
        {"unreadable bytes after the first, unchanged: the form it opened on", A_LATEST,
         file_of(A_LATER, "śmieci"), file_of(A_LATER, "śmieci").bytes},
        {"unreadable bytes after the first, changed: they follow the record", A_CHANGED,
         file_of(A_LATER, "śmieci"), A_CHANGED.bytes + "śmieci"},
        {"after a registration: compared with the renumbered record it opened on", registered_again,
         registered_file, registered_file.bytes},
        {"after a registration, without its 001: a change", A_LATEST, registered_file,
         A_LATEST.bytes + B.bytes},
        {"bytes below 0x21 between the records stay where they stood, the tail goes", A_CHANGED,
         file_of(A_LATER, "\r\n" + B.bytes + "\x1a"), A_CHANGED.bytes + "\r\n" + B.bytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CatalogueRecord form = edited_form(c.edited, c.opened_on);
        EXPECT_EQ(form.bytes, c.in_window);
        // The record the window shows is the first of its bytes.
        EXPECT_EQ(form.record.fields(), iso2709::read_first(form.bytes).fields());
    }
}

// A send's or a registration's 001 goes to a file's first record; the records after it stay.
TEST(CatalogueHoldings, ANew001GoesToTheFirstRecordOfAFile) {
    EXPECT_EQ(with_first_record(A_SENT.record, AB_FILE.bytes), AB_FILE_SENT.bytes);
    EXPECT_EQ(with_first_record(A_SENT.record, file_of(A, "śmieci").bytes), file_of(A_SENT, "śmieci").bytes);
    EXPECT_EQ(with_first_record(A_SENT.record, file_of(A, "\r\n").bytes), A_SENT.bytes);
    EXPECT_EQ(with_first_record(A_SENT.record, QByteArray()), A_SENT.bytes);
    // Bytes below 0x21 between records stay where they stood; after the last, the form written ends
    // at its last record.
    EXPECT_EQ(
        with_first_record(A_SENT.record, file_of(A, QByteArray("\x1a\0", 2) + B.bytes + "\x1a\t").bytes),
        A_SENT.bytes + QByteArray("\x1a\0", 2) + B.bytes);
    EXPECT_EQ(with_first_record(A_SENT.record, file_of(A, "\x1a").bytes), A_SENT.bytes);
}

// "Several records", one rule: a second record or bytes after the records that are part of the
// content; a National Library answer of several goes as its first record alone, without a tail.
TEST(CatalogueHoldings, SeveralRecordsAreASecondRecordOrARestOfTheContent) {
    struct Case {
        const char* what;
        QByteArray bytes;
        bool several;
        QByteArray first_alone;
    };
    const std::vector<Case> cases = {
        {"one record", A.bytes, false, A.bytes},
        {"two records", AB_FILE.bytes, true, A_LATER.bytes},
        {"two records with a line break between", A.bytes + "\r\n" + B.bytes, true, A.bytes},
        {"one record and 0x1A", A.bytes + "\x1a", false, A.bytes},
        {"one record and bytes that are no record", A.bytes + "śmieci", true, A.bytes},
        {"no record", QByteArray("śmieci"), false, QByteArray("śmieci")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(holds_several_records(c.bytes), c.several);
        EXPECT_EQ(first_record_alone(c.bytes), c.first_alone);
    }
}
