#pragma once
// What the main window knows the Fostra catalogue holds, in one place: every form of a content it
// has had in this run (each record as it came in, and each form it sent, registered, saw refused as
// held or found held by its digest), with what is known of each (held or not; for a record this
// window created, the identifier the create's answer gave and the cover that went with it), and
// the cover the cataloguer chose with "Wczytaj…" for the record in the window.
//
// The content of what goes is every record that goes, in order, each without its 001 and its 005:
// every save of the editor stamps a new 005, and the National Library, a send, a save's
// registration, a file or the cataloguer may have given the same book another 001. A file of
// several records is a content of its own, held, refused or created as one; its first record alone
// is another. One lookup by content tells which form of
// the record in the window goes to the catalogue, so that the catalogue gets a content in one
// form, wherever the record came from and whatever came in between: it refuses what it holds and
// takes once what it never got.
//
// The catalogue is shared: a cover uploaded to the wrong record destroys another cataloguer's
// cover, so a cover goes only to a record this window created itself, confirmed by a question
// about its digest. Plain values; the window makes every request.
#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

#include "marc/iso2709.h"
#include "marc/marc_record.h"

namespace orb {

// The MD5 digest of the bytes, 32 lower-case hexadecimal digits: the digest the catalogue knows a
// record by.
QString md5_hex(const QByteArray& bytes);

// The catalogue's answer to the question whether it holds a record of a digest.
struct DigestAnswer {
    enum class Held { Yes, No, Unknown };
    Held held = Held::Unknown;  // Unknown: the question failed (no answer, an unreadable one)
    QList<qint64> ids;          // the identifiers of every row that holds the digest, as they name them
};

// A record with the bytes it is written and sent as.
struct CatalogueRecord {
    MarcRecord record;
    QByteArray bytes;
};

// The record's content: the record written without its 001 and 005; nothing when it cannot be
// written. Two records of one content describe the same book.
std::optional<QByteArray> content_of(const MarcRecord& record);
// The content of what goes: each record of the bytes in turn, read by its leader's length, without
// its 001 and 005, then the bytes after them that cannot be read as records, as they are; bytes of
// one record have that record's content. Bytes below 0x21 between the records and after the last
// are no part of it. Nothing when a record cannot be written.
std::optional<QByteArray> content_of(const CatalogueRecord& form);

// Whether the bytes are more than their first record: a second record, or bytes after the records
// that cannot be read as records (bytes below 0x21 between and after them are neither). False for
// bytes whose first record cannot be read. The one rule of "several records" for every road.
bool holds_several_records(const iso2709::RecordsRead& read);
bool holds_several_records(const QByteArray& bytes);

// The first record's own bytes when the bytes are more than that record (a National Library
// answer of several records, which goes as its first record alone); else the bytes.
QByteArray first_record_alone(const QByteArray& bytes);

// The record in the window after the editor handed back `edited` for the form `opened_on` it was
// opened on (the record and bytes in the window then, a send's or a registration's 001 included).
// Bytes of several records stay several: the editor's record replaces their first record and the
// others follow it byte for byte as they stood, with any tail that is part of the content; a round
// trip that differs from the record it opened on in its 005 alone leaves `opened_on` as it was.
// Bytes of one record: the editor's record.
CatalogueRecord edited_form(const CatalogueRecord& edited, const CatalogueRecord& opened_on);

// The bytes with their first record written anew as `first`, the records after it (with the bytes
// below 0x21 between them) and whatever follows them that is part of the content as they are; the
// bytes below 0x21 after the last record are left out, so the form written ends at its last record.
// The 001 a send or a registration gives a file touches its first record only. Throws InputError
// when `first` cannot be written.
QByteArray with_first_record(const MarcRecord& first, const QByteArray& bytes);

// The cover a send or a registration carries, as chosen when it starts.
struct CoverToSend {
    QString path;                // empty: none
    std::optional<QString> md5;  // of its bytes; nothing without a cover
    bool placeholder = false;    // the placeholder image, which stands for no cover
};

// A draft's cover as the window downloaded it, kept in a file of its own: the catalogue's replace
// of the draft may drop the cover the draft had, and this copy goes up to the record that
// replaced it until that record is known to hold it.
struct DraftCover {
    qint64 draft_id = 0;
    QString path;
    QString md5;  // of its bytes as downloaded
};

// Where a cover goes after a send refused as a record the catalogue holds, or why it does not.
enum class CoverWay {
    Ask,             // the catalogue is asked by the record's digest first, and must name record_id
    Upload,          // to record_id
    NotThisWindows,  // the catalogue's record was not created by this window
    MakerUnknown,    // a create of it here got no answer: who made the catalogue's record is not known
    NoNewCover,      // no cover the cataloguer chose for this record, or the one the record holds
    NotHeldThere,    // the catalogue no longer holds the content under record_id
    NoIdentifier,    // the record's identifier is not known (no answer named it, the question failed)
};

struct CoverStep {
    CoverWay way = CoverWay::NotThisWindows;
    qint64 record_id = 0;  // for Ask, Upload and NotHeldThere
    CoverToSend cover;     // for Ask and Upload: the cataloguer's chosen cover, or a draft's kept one
};

// A create made by a send of the record in the window (not by a save's registration), of the
// draft `replace_id` when it replaces one: its form is the last send's, and a replace's form takes
// the draft's identifier and kept cover.
struct SendOf {
    std::optional<qint64> replace_id;
};

// One form of a content the window has had in this run, with what is known of it.
struct KnownForm {
    enum class Held {
        Unknown,     // it came in (a National Library record, a file's record)
        Unanswered,  // a create of it got no answer: the catalogue may hold it, the next road asks
        Yes,         // taken, refused as held, found by its digest, or it came from the catalogue
    };
    Held held() const { return in_catalogue ? Held::Yes : unanswered ? Held::Unanswered : Held::Unknown; }
    // What this window's own create of the form left: the identifier its answer named (or, when
    // that answer never came, the one a question by digest listed of those the window knew) and
    // the digest of the cover the record holds as this window sent it (nothing: not known).
    struct Own {
        std::optional<qint64> record_id;
        std::optional<QString> cover;
    };
    CatalogueRecord form;
    std::optional<QByteArray> content;  // content_of(form), read once
    // Taken, refused as held, found by its digest, or it came from the catalogue.
    bool in_catalogue = false;
    std::optional<Own> own;  // the catalogue's record of it was created by this window
    // A create of it by this window got no answer, and no answer has told of it since (a question
    // by its digest finding it held, a create taking it or refusing it as held): every road asks
    // about it by its digest first.
    bool unanswered = false;
    // Since such a create, no answer has listed an identifier this window knew for it (`known_ids`):
    // the catalogue's record of it may be this window's or another's.
    bool maker_unknown = false;
    // The identifiers this window knew for it: a replace's draft, those its creates' answers named.
    QList<qint64> known_ids;
    std::optional<DraftCover> draft_cover;  // the draft's cover, when the form is a draft or replaced one
    quint64 last_had = 0;  // when the window last had it (a record coming in, a send, an answer)
};

// The form of a content that goes to the catalogue, and what is known of it.
struct FormToGo {
    CatalogueRecord form;
    KnownForm::Held held = KnownForm::Held::Unknown;
};

class CatalogueHoldings {
  public:
    // ---- The window's records

    // A record came in: a search's candidate (chosen or not), a review-list draft, a file (its
    // records whole). `from_catalogue`: the catalogue holds it as it came.
    void came_in(const CatalogueRecord& record, bool from_catalogue);
    // Another record is in the window: a cover still in the box was chosen for another record, and
    // the last send was of another record.
    void another_record();
    // "Wczytaj…" made a file the cover; `md5` the digest of its bytes (nothing: unreadable).
    void cover_chosen(const std::optional<QString>& md5);
    // "Wyczyść": the record has no cover of the cataloguer's any more.
    void cover_cleared();
    // The draft `draft` came in with its cover, downloaded and kept in a file of its own.
    void draft_cover_kept(const CatalogueRecord& draft, const DraftCover& cover);

    // ---- The catalogue's answers

    // The answers to a create: `send` names the send that made it (a save of the same content then
    // writes its form while the catalogue is known to hold it; a replace's form takes the draft's
    // identifier and kept cover); nothing: a save's registration.
    //
    // This window's own create took the record: `record_id` is the identifier its answer named (0:
    // none), `cover` went with it and `cover_taken` tells that its upload was answered as done. An
    // earlier form this window created under that identifier is no longer the record's.
    void created(const CatalogueRecord& sent, qint64 record_id, const CoverToSend& cover, bool cover_taken,
                 const std::optional<SendOf>& send);
    // A create was refused because the catalogue holds a record with exactly these bytes. A form
    // this window created stays its own until a question about its digest tells more.
    void refused_as_held(const CatalogueRecord& sent, const std::optional<SendOf>& send);
    // A question by digest found the record held, in the rows `ids`. The record this window
    // created stays its own while the answer lists its identifier, or lists none; a form whose
    // create got no answer becomes this window's own when the answer lists an identifier this
    // window knew for it.
    void found_held(const CatalogueRecord& record, const QList<qint64>& ids);
    // A create got no answer (or one that was no answer of the catalogue's): the catalogue may
    // hold the record, and the next save or send asks.
    void unanswered(const CatalogueRecord& sent, const std::optional<SendOf>& send);
    // The question about the digest of `bytes` asked before a cover's upload: when it does not list
    // the identifier of the record this window created, that record no longer holds the content.
    void cover_question_answered(const QByteArray& bytes, const DigestAnswer& answer);
    // The cover with the digest went up with the form of these bytes (to its own record).
    void cover_uploaded(const QByteArray& bytes, const QString& md5);
    // The cover's upload with the form of these bytes got no answer: the record may hold it or the
    // one it held before.
    void cover_upload_unanswered(const QByteArray& bytes);

    // ---- The roads' questions

    // The lookup by content: the form of the content of the record in the window that goes to
    // the catalogue. Of the forms the catalogue is known to hold: this window's own, then the
    // record in the window itself, then the one the window had last; else the last form whose
    // create got no answer; else the last one the window had. Nothing when the window has had no
    // form of the content.
    const KnownForm* form_of(const CatalogueRecord& in_window) const;
    // That form when the catalogue is known to hold it, or may hold it.
    const KnownForm* held_form(const CatalogueRecord& in_window) const;
    // Every form of the content whose create got no answer: each is asked about before a road goes.
    std::vector<CatalogueRecord> unanswered_forms(const CatalogueRecord& in_window) const;
    // The form the last send of this record sent, when it is of the content in the window and the
    // catalogue took it, refused it as held or was found to hold it; else nothing.
    const KnownForm* sent_form(const CatalogueRecord& in_window) const;
    // The kept cover of the draft, when the window has one.
    const DraftCover* draft_cover(qint64 draft_id) const;
    // What goes to the catalogue (a send or a save's registration) for the record in the window, as
    // the editor handed it back or as it came in: the form the catalogue is known to hold, byte
    // for byte (it refuses it as held, or takes it once when it never got it); else the last form
    // the window had of its content (the record unchanged since it came in: its bytes; a file of
    // several records: the file as it came; else that record written alone), which a send's 001 or
    // a save's new 001 still changes; else the record itself.
    FormToGo form_to_go(const CatalogueRecord& in_window) const;
    // Where a cover goes after the catalogue refused `refused` as a record it holds, without the
    // question's answer (Ask, or why nothing goes) and with it (Upload, or why nothing goes). A
    // cover goes only when the catalogue's record was created by this window for these very bytes,
    // under an identifier an answer named; the cover is one the cataloguer chose with "Wczytaj…"
    // for the record in the window (not the placeholder, not one left from an earlier record or
    // downloaded with a catalogue record), else the kept cover of the draft that record replaced,
    // and not the one the record holds; and the question asked right before lists that identifier.
    CoverStep cover_step(const QByteArray& refused, const CoverToSend& cover,
                         const std::optional<DigestAnswer>& answer = std::nullopt) const;

  private:
    // The form with exactly these bytes, added (as not known to be held) when there is none; the
    // window has it now.
    KnownForm& _form(const CatalogueRecord& record);
    const KnownForm* _form_with(const QByteArray& bytes) const;
    KnownForm* _form_with(const QByteArray& bytes);
    // The form of `sent`, which the catalogue may now hold: a send's is the last send's form, and a
    // replace's form takes the draft's identifier and kept cover.
    KnownForm& _went(const CatalogueRecord& sent, const std::optional<SendOf>& send);

    std::vector<KnownForm> forms_;
    quint64 clock_ = 0;
    // The digest of the cover chosen with "Wczytaj…" since this record came in.
    std::optional<QString> chosen_cover_;
    // The bytes the last send of the record in the window sent.
    std::optional<QByteArray> last_sent_;
};

}  // namespace orb
