#pragma once
// What the main window knows the Fostra catalogue holds of the content it works on, in one place:
// the record the catalogue holds of it (created by this window's own send or save, with the
// identifier the create's answer gave and the cover that went with it, or found held by its
// digest, or refused as one the catalogue holds), the record whose send or registration got no
// answer, and the cover the cataloguer chose with "Wczytaj…" for the record in the window.
//
// The window tells it what happened (another record came in, the editor handed a record back, a
// cover was chosen or cleared, the catalogue answered) and asks it what the roads need: what a send
// carries, whether the content is held, and whether a cover may go to the record the catalogue
// holds, and where. The catalogue is shared: a cover uploaded to the wrong record destroys another
// cataloguer's cover, so a cover goes only to a record this window created itself, confirmed by a
// question about its digest. Plain values; the window makes every request.
#include <QByteArray>
#include <QString>

#include <optional>

#include "marc/marc_record.h"

namespace orb {

// The MD5 digest of the bytes, 32 lower-case hexadecimal digits: the digest the catalogue knows a
// record by.
QString md5_hex(const QByteArray& bytes);

// True when the two records differ in their 005 alone. Every save of the editor stamps a new 005,
// so an editor closed without a change hands back a record that differs from the one it was opened
// on in that field alone: the same content, which the catalogue must not get twice.
bool same_but_005(const MarcRecord& a, const MarcRecord& b);

// The catalogue's answer to the question whether it holds a record of a digest.
struct DigestAnswer {
    enum class Held { Yes, No, Unknown };
    Held held = Held::Unknown;  // Unknown: the question failed (no answer, an unreadable one)
    std::optional<qint64> id;   // the held record's catalogue identifier, when its row gives one
};

// A record with the bytes it is written and sent as.
struct CatalogueRecord {
    MarcRecord record;
    QByteArray bytes;
};

// The cover a send or a registration carries, as chosen when it starts.
struct CoverToSend {
    QString path;                // empty: none
    std::optional<QString> md5;  // of its bytes; nothing without a cover
    bool placeholder = false;    // the placeholder image, which stands for no cover
};

// Where a cover goes after a send refused as a record the catalogue holds, or why it does not.
enum class CoverWay {
    Ask,             // the catalogue is asked by the record's digest first, and must name record_id
    Upload,          // to record_id
    NotThisWindows,  // the catalogue's record was not created by this window
    NoNewCover,      // no cover the cataloguer chose for this record, or the one the record holds
    NotHeldThere,    // the catalogue no longer holds the content under record_id
    NoIdentifier,    // the record's identifier is not known (no answer named it, the question failed)
};

struct CoverStep {
    CoverWay way = CoverWay::NotThisWindows;
    qint64 record_id = 0;  // for Ask, Upload and NotHeldThere
};

class CatalogueHoldings {
  public:
    // ---- The record in the window

    // Another record came in (a search's choice, a file, the review list, cleared data): nothing
    // known of the catalogue is of it, and a cover still in the box was chosen for another record.
    void another_record();
    // The editor handed back `result` for the output record `before` (nothing: a new record). A
    // result that differs from the held record in 005 alone is still its content; else the held
    // record is let go. The unconfirmed record stays also when the result differs from `before`
    // in 005 alone (it may be the held record with the 001 a failed send gave it). The cover the
    // cataloguer chose stays: the editor works on the window's record.
    void editor_result(const std::optional<MarcRecord>& before, const MarcRecord& result);
    // "Wczytaj…" made a file the cover; `md5` the digest of its bytes (nothing: unreadable).
    void cover_chosen(const std::optional<QString>& md5);
    // "Wyczyść": the record has no cover of the cataloguer's any more.
    void cover_cleared();

    // ---- The catalogue's answers

    // This window's own create (a send or a registration) took the record: `record_id` is the
    // identifier its answer named (0: none), `cover` went with it and `cover_taken` tells that its
    // upload was answered as done.
    void created(const CatalogueRecord& sent, qint64 record_id, const CoverToSend& cover, bool cover_taken);
    // A create was refused because the catalogue holds a record with exactly these bytes. Of the
    // record this window created, nothing changes until a question about its digest tells more;
    // other bytes are held by a record this window did not create.
    void refused_as_held(const CatalogueRecord& sent);
    // A question by digest found the record held, under `record_id` when its row names one. The
    // record this window created stays its own unless the question names another identifier (a
    // cover goes to it only after a question that names its own).
    void found_held(const CatalogueRecord& record, std::optional<qint64> record_id);
    // A create got no answer: the catalogue may hold the record, and the next save or send asks.
    void unanswered(const CatalogueRecord& sent);
    // The question about the digest of `bytes` asked before a cover's upload: when it does not name
    // the identifier of the record this window created, that record no longer holds the content.
    void cover_question_answered(const QByteArray& bytes, const DigestAnswer& answer);
    // The cover with the digest went up to the record.
    void cover_uploaded(qint64 record_id, const QString& md5);
    // A cover's upload got no answer: the record may hold it or the one it held before.
    void cover_upload_unanswered(qint64 record_id);

    // ---- The roads' questions

    // The record the catalogue holds as this window knows it: a save writes it as it is, whatever
    // it was asked for.
    const std::optional<CatalogueRecord>& registered() const { return registered_; }
    // The record whose create got no answer.
    const std::optional<CatalogueRecord>& unconfirmed() const { return unconfirmed_; }
    // The held record was created by this window's own create, under `record_id()`.
    bool created_here() const { return registered_ && created_here_; }
    std::optional<qint64> record_id() const { return registered_ ? record_id_ : std::nullopt; }
    // Whether `record` is the content the catalogue holds (the held record, or a record differing
    // from it in 005 alone).
    bool holds(const MarcRecord& record) const;
    // What a send carries for the output record: the held record as it is when the output record is
    // its content, else the unconfirmed record likewise (the catalogue refuses it as held or takes
    // it, and never gets the content twice), else the output record itself.
    CatalogueRecord what_to_send(const CatalogueRecord& out) const;
    // Where the cover goes after the catalogue refused `refused` as a record it holds, without the
    // question's answer (Ask, or why nothing goes) and with it (Upload, or why nothing goes). A
    // cover goes only when the catalogue's record was created by this window for these very bytes,
    // under an identifier the create's answer named; the cover is one the cataloguer chose with
    // "Wczytaj…" for the record in the window (not the placeholder, not one left from an earlier
    // record or downloaded with a catalogue record) and not the one the record holds; and the
    // question asked right before names that identifier.
    CoverStep cover_step(const QByteArray& refused, const CoverToSend& cover,
                         const std::optional<DigestAnswer>& answer = std::nullopt) const;

  private:
    void _forget_registered();

    std::optional<CatalogueRecord> registered_;
    // The held record came from this window's own create; its identifier, when an answer named it.
    bool created_here_ = false;
    std::optional<qint64> record_id_;
    // The digest of the cover the held record holds as this window sent it; nothing: not known.
    std::optional<QString> held_cover_;
    std::optional<CatalogueRecord> unconfirmed_;
    // The digest of the cover chosen with "Wczytaj…" since this record came in.
    std::optional<QString> chosen_cover_;
};

}  // namespace orb
