#include "services/catalogue_holdings.h"

#include <QCryptographicHash>

#include "marc/iso2709.h"
#include "platform/errors.h"

namespace orb {

namespace {

// The record as written without its 005; nothing when it cannot be written.
std::optional<QByteArray> written_without_005(MarcRecord record) {
    record.remove_fields(QStringLiteral("005"));
    try {
        return iso2709::write(record);
    } catch (const UserError&) {
        return std::nullopt;
    }
}

}  // namespace

QString md5_hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

bool same_but_005(const MarcRecord& a, const MarcRecord& b) {
    const std::optional<QByteArray> x = written_without_005(a);
    return x && x == written_without_005(b);
}

// ---- The record in the window ---------------------------------------------------------------------

void CatalogueHoldings::another_record() {
    _forget_registered();
    unconfirmed_.reset();
    chosen_cover_.reset();
}

void CatalogueHoldings::editor_result(const std::optional<MarcRecord>& before, const MarcRecord& result) {
    const bool unchanged = before && same_but_005(result, *before);
    if (registered_ && !same_but_005(result, registered_->record)) _forget_registered();
    if (unconfirmed_ && !unchanged && !same_but_005(result, unconfirmed_->record)) unconfirmed_.reset();
}

void CatalogueHoldings::cover_chosen(const std::optional<QString>& md5) { chosen_cover_ = md5; }

void CatalogueHoldings::cover_cleared() { chosen_cover_.reset(); }

// ---- The catalogue's answers ----------------------------------------------------------------------

void CatalogueHoldings::created(const CatalogueRecord& sent, qint64 record_id, const CoverToSend& cover,
                                bool cover_taken) {
    registered_ = sent;
    created_here_ = true;
    record_id_ = record_id > 0 ? std::optional<qint64>(record_id) : std::nullopt;
    // An upload that failed, or whose answer never came, leaves the cover the record holds unknown.
    held_cover_ = cover_taken ? cover.md5 : std::nullopt;
    unconfirmed_.reset();
}

void CatalogueHoldings::refused_as_held(const CatalogueRecord& sent) {
    unconfirmed_.reset();
    if (registered_ && registered_->bytes == sent.bytes) return;
    _forget_registered();
    registered_ = sent;
}

void CatalogueHoldings::found_held(const CatalogueRecord& record, std::optional<qint64> record_id) {
    unconfirmed_.reset();
    // The record this window created, the question naming it (or no identifier at all).
    if (created_here() && registered_->bytes == record.bytes && (!record_id || record_id == record_id_))
        return;
    _forget_registered();
    registered_ = record;
    record_id_ = record_id;
}

void CatalogueHoldings::unanswered(const CatalogueRecord& sent) { unconfirmed_ = sent; }

void CatalogueHoldings::cover_question_answered(const QByteArray& bytes, const DigestAnswer& answer) {
    if (!created_here() || registered_->bytes != bytes) return;
    // A failed question, or a row without an identifier, tells nothing of the record.
    if (answer.held == DigestAnswer::Held::Unknown) return;
    if (answer.held == DigestAnswer::Held::Yes && (!answer.id || answer.id == record_id_)) return;
    // Replaced, gone, or the content now held by another record: not this window's any more.
    created_here_ = false;
    record_id_ = answer.held == DigestAnswer::Held::Yes ? answer.id : std::nullopt;
    held_cover_.reset();
}

void CatalogueHoldings::cover_uploaded(qint64 record_id, const QString& md5) {
    if (created_here() && record_id_ == record_id) held_cover_ = md5;
}

void CatalogueHoldings::cover_upload_unanswered(qint64 record_id) {
    if (created_here() && record_id_ == record_id) held_cover_.reset();
}

// ---- The roads' questions -------------------------------------------------------------------------

bool CatalogueHoldings::holds(const MarcRecord& record) const {
    return registered_ && same_but_005(record, registered_->record);
}

CatalogueRecord CatalogueHoldings::what_to_send(const CatalogueRecord& out) const {
    if (holds(out.record)) return *registered_;
    if (unconfirmed_ && same_but_005(out.record, unconfirmed_->record)) return *unconfirmed_;
    return out;
}

CoverStep CatalogueHoldings::cover_step(const QByteArray& refused, const CoverToSend& cover,
                                        const std::optional<DigestAnswer>& answer) const {
    if (!created_here() || registered_->bytes != refused) return {CoverWay::NotThisWindows};
    if (!record_id_) return {CoverWay::NoIdentifier};
    const qint64 id = *record_id_;
    if (cover.placeholder || !cover.md5 || !chosen_cover_ || *chosen_cover_ != *cover.md5)
        return {CoverWay::NoNewCover};
    if (held_cover_ == cover.md5) return {CoverWay::NoNewCover};
    if (!answer) return {CoverWay::Ask, id};
    switch (answer->held) {
        case DigestAnswer::Held::Unknown:
            return {CoverWay::NoIdentifier};
        case DigestAnswer::Held::No:
            return {CoverWay::NotHeldThere, id};
        case DigestAnswer::Held::Yes:
            break;
    }
    if (!answer->id) return {CoverWay::NoIdentifier};
    if (*answer->id != id) return {CoverWay::NotHeldThere, id};
    return {CoverWay::Upload, id};
}

void CatalogueHoldings::_forget_registered() {
    registered_.reset();
    created_here_ = false;
    record_id_.reset();
    held_cover_.reset();
}

}  // namespace orb
