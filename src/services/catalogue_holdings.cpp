#include "services/catalogue_holdings.h"

#include <QCryptographicHash>

#include <utility>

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

std::optional<QByteArray> content_of(const MarcRecord& record) {
    MarcRecord content = record;
    content.remove_fields(QStringLiteral("001"));
    return written_without_005(std::move(content));
}

std::optional<QByteArray> content_of(const CatalogueRecord& form) {
    iso2709::RecordsRead read;
    try {
        read = iso2709::read_records(form.bytes);
    } catch (const UserError&) {
        return content_of(form.record);
    }
    if (!holds_several_records(read)) return content_of(form.record);
    QByteArray content;
    for (const iso2709::RecordRead& one : read.records) {
        const std::optional<QByteArray> own = content_of(one.record);
        if (!own) return std::nullopt;
        content += *own;
    }
    // Every record written starts with a digit: a terminator first tells the unread bytes apart
    // from any record's.
    if (!read.rest.isEmpty()) content += iso2709::RECORD_TERMINATOR + read.rest;
    return content;
}

bool holds_several_records(const iso2709::RecordsRead& read) {
    return read.records.size() > 1 || !read.rest.isEmpty();
}

bool holds_several_records(const QByteArray& bytes) {
    try {
        return holds_several_records(iso2709::read_records(bytes));
    } catch (const UserError&) {
        return false;
    }
}

QByteArray first_record_alone(const QByteArray& bytes) {
    try {
        const iso2709::RecordsRead read = iso2709::read_records(bytes);
        if (read.records.first().bytes.size() != bytes.size()) return read.records.first().bytes;
    } catch (const UserError&) {
        // No record to take apart.
    }
    return bytes;
}

namespace {

// The first record written anew, then what follows it in the bytes read: the later records with
// the filler bytes between them, and the rest. The filler after the last record is left out.
QByteArray with_first_record(const MarcRecord& first, const QByteArray& bytes,
                             const iso2709::RecordsRead& read) {
    QByteArray out = iso2709::write(first);
    const iso2709::RecordRead& head = read.records.first();
    const iso2709::RecordRead& last = read.records.last();
    const qsizetype from = head.at + head.bytes.size();
    out += bytes.mid(from, last.at + last.bytes.size() - from);
    out += read.rest;
    return out;
}

}  // namespace

CatalogueRecord edited_form(const CatalogueRecord& edited, const CatalogueRecord& opened_on) {
    iso2709::RecordsRead opened;
    try {
        if (holds_several_records(iso2709::read_records(edited.bytes))) return edited;
        opened = iso2709::read_records(opened_on.bytes);
    } catch (const UserError&) {
        return edited;
    }
    if (!holds_several_records(opened)) return edited;
    // Unchanged but for the 005 the editor stamps: the window keeps the form it had.
    const std::optional<QByteArray> as_edited = written_without_005(edited.record);
    if (as_edited && as_edited == written_without_005(opened_on.record)) return opened_on;
    try {
        return {edited.record, with_first_record(edited.record, opened_on.bytes, opened)};
    } catch (const UserError&) {
        return edited;
    }
}

QByteArray with_first_record(const MarcRecord& first, const QByteArray& bytes) {
    try {
        return with_first_record(first, bytes, iso2709::read_records(bytes));
    } catch (const UserError&) {
        // No record to follow (the failure of writing `first` itself comes again below).
    }
    return iso2709::write(first);
}

QString md5_hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// ---- The window's records ------------------------------------------------------------------------

void CatalogueHoldings::came_in(const CatalogueRecord& record, bool from_catalogue) {
    KnownForm& form = _form(record);
    if (from_catalogue) form.in_catalogue = true;
}

void CatalogueHoldings::another_record() {
    chosen_cover_.reset();
    last_sent_.reset();
}

void CatalogueHoldings::cover_chosen(const std::optional<QString>& md5) { chosen_cover_ = md5; }

void CatalogueHoldings::cover_cleared() { chosen_cover_.reset(); }

void CatalogueHoldings::draft_cover_kept(const CatalogueRecord& draft, const DraftCover& cover) {
    KnownForm& form = _form(draft);
    form.draft_cover = cover;
    if (!form.known_ids.contains(cover.draft_id)) form.known_ids.append(cover.draft_id);
}

// ---- The catalogue's answers ----------------------------------------------------------------------

void CatalogueHoldings::created(const CatalogueRecord& sent, qint64 record_id, const CoverToSend& cover,
                                bool cover_taken, const std::optional<SendOf>& send) {
    // A replace answered with the identifier of an earlier create: that form is the record's no more.
    if (record_id > 0) {
        for (KnownForm& other : forms_) {
            if (other.form.bytes != sent.bytes && other.own && other.own->record_id == record_id)
                other.own.reset();
        }
    }
    KnownForm& form = _went(sent, send);
    form.in_catalogue = true;
    form.unanswered = false;
    form.maker_unknown = false;
    // An upload that failed, or whose answer never came, leaves the cover the record holds unknown.
    form.own = KnownForm::Own{record_id > 0 ? std::optional<qint64>(record_id) : std::nullopt,
                              cover_taken ? cover.md5 : std::nullopt};
    if (record_id > 0 && !form.known_ids.contains(record_id)) form.known_ids.append(record_id);
}

void CatalogueHoldings::refused_as_held(const CatalogueRecord& sent, const std::optional<SendOf>& send) {
    KnownForm& form = _went(sent, send);
    form.in_catalogue = true;
    // Held, whoever made it: a create whose answer never came has nothing left to ask but who made
    // it, which the refusal does not tell.
    form.unanswered = false;
}

void CatalogueHoldings::found_held(const CatalogueRecord& record, const QList<qint64>& ids) {
    KnownForm& form = _form(record);
    form.in_catalogue = true;
    form.unanswered = false;
    if (form.own) {
        // Listed under other identifiers only: the content is now held by records of others.
        if (!ids.isEmpty() && (!form.own->record_id || !ids.contains(*form.own->record_id))) form.own.reset();
        return;
    }
    if (!form.maker_unknown) return;
    // The create whose answer never came made (or replaced) the record under an identifier this
    // window knew for it: its own. Any other identifier may be this window's record or another's.
    for (const qint64 id : form.known_ids) {
        if (!ids.contains(id)) continue;
        form.own = KnownForm::Own{id, std::nullopt};
        form.maker_unknown = false;
        return;
    }
}

void CatalogueHoldings::unanswered(const CatalogueRecord& sent, const std::optional<SendOf>& send) {
    KnownForm& form = _went(sent, send);
    // This window's own record stays its own: a create of the same bytes made nothing new.
    if (form.own) return;
    form.unanswered = true;
    form.maker_unknown = true;
}

void CatalogueHoldings::cover_question_answered(const QByteArray& bytes, const DigestAnswer& answer) {
    KnownForm* form = _form_with(bytes);
    if (!form || !form->own) return;
    // A failed question tells nothing of the record; an answer listing no identifier neither.
    if (answer.held == DigestAnswer::Held::Unknown) return;
    if (answer.held == DigestAnswer::Held::Yes &&
        (answer.ids.isEmpty() || (form->own->record_id && answer.ids.contains(*form->own->record_id))))
        return;
    // Replaced, gone, or the content now held by another record: not this window's any more.
    form->own.reset();
}

void CatalogueHoldings::cover_uploaded(const QByteArray& bytes, const QString& md5) {
    KnownForm* form = _form_with(bytes);
    if (form && form->own) form->own->cover = md5;
}

void CatalogueHoldings::cover_upload_unanswered(const QByteArray& bytes) {
    KnownForm* form = _form_with(bytes);
    if (form && form->own) form->own->cover.reset();
}

// ---- The roads' questions -------------------------------------------------------------------------

const KnownForm* CatalogueHoldings::form_of(const CatalogueRecord& in_window) const {
    const std::optional<QByteArray> content = content_of(in_window);
    if (!content) return nullptr;
    const KnownForm* own = nullptr;
    const KnownForm* as_in_window = nullptr;
    const KnownForm* held = nullptr;
    const KnownForm* unanswered = nullptr;
    const KnownForm* last = nullptr;
    const auto later = [](const KnownForm* best, const KnownForm& form) {
        return !best || form.last_had > best->last_had;
    };
    for (const KnownForm& form : forms_) {
        if (form.content != content) continue;
        if (later(last, form)) last = &form;
        if (form.held() == KnownForm::Held::Unanswered && later(unanswered, form)) unanswered = &form;
        if (!form.in_catalogue) continue;
        if (form.own && later(own, form)) own = &form;
        if (form.form.bytes == in_window.bytes) as_in_window = &form;
        if (later(held, form)) held = &form;
    }
    for (const KnownForm* form : {own, as_in_window, held, unanswered}) {
        if (form) return form;
    }
    return last;
}

const KnownForm* CatalogueHoldings::held_form(const CatalogueRecord& in_window) const {
    const KnownForm* form = form_of(in_window);
    return form && form->held() != KnownForm::Held::Unknown ? form : nullptr;
}

std::vector<CatalogueRecord> CatalogueHoldings::unanswered_forms(const CatalogueRecord& in_window) const {
    std::vector<CatalogueRecord> out;
    const std::optional<QByteArray> content = content_of(in_window);
    if (!content) return out;
    for (const KnownForm& form : forms_) {
        if (form.unanswered && form.content == content) out.push_back(form.form);
    }
    return out;
}

const KnownForm* CatalogueHoldings::sent_form(const CatalogueRecord& in_window) const {
    if (!last_sent_) return nullptr;
    const KnownForm* form = _form_with(*last_sent_);
    if (!form || !form->in_catalogue) return nullptr;
    const std::optional<QByteArray> content = content_of(in_window);
    return content && content == form->content ? form : nullptr;
}

const DraftCover* CatalogueHoldings::draft_cover(qint64 draft_id) const {
    const KnownForm* found = nullptr;
    for (const KnownForm& form : forms_) {
        if (form.draft_cover && form.draft_cover->draft_id == draft_id &&
            (!found || form.last_had > found->last_had))
            found = &form;
    }
    return found ? &*found->draft_cover : nullptr;
}

FormToGo CatalogueHoldings::form_to_go(const CatalogueRecord& in_window) const {
    const KnownForm* form = form_of(in_window);
    if (!form) return {in_window};
    if (form->held() != KnownForm::Held::Unknown) return {form->form, form->held()};
    // The form as it came, whose digest the catalogue may know; not a new 005's.
    if (in_window.bytes == form->form.bytes) return {in_window};
    // Several records go as they came, whole.
    if (holds_several_records(form->form.bytes)) return {form->form};
    try {
        return {{form->form.record, iso2709::write(form->form.record)}};
    } catch (const UserError&) {
        return {in_window};
    }
}

CoverStep CatalogueHoldings::cover_step(const QByteArray& refused, const CoverToSend& cover,
                                        const std::optional<DigestAnswer>& answer) const {
    const KnownForm* form = _form_with(refused);
    if (!form || !form->own)
        return {form && form->maker_unknown ? CoverWay::MakerUnknown : CoverWay::NotThisWindows, 0, {}};
    if (!form->own->record_id) return {CoverWay::NoIdentifier, 0, {}};
    const qint64 id = *form->own->record_id;
    // The cataloguer's cover chosen for this record, else the cover of the draft this record
    // replaced; either only while the record does not hold it.
    std::optional<CoverToSend> to_go;
    if (!cover.placeholder && cover.md5 && chosen_cover_ && *chosen_cover_ == *cover.md5 &&
        form->own->cover != cover.md5) {
        to_go = cover;
    } else if (form->draft_cover && form->draft_cover->draft_id == id &&
               form->own->cover != form->draft_cover->md5) {
        to_go = CoverToSend{form->draft_cover->path, form->draft_cover->md5, false};
    }
    if (!to_go) return {CoverWay::NoNewCover, 0, {}};
    if (!answer) return {CoverWay::Ask, id, *to_go};
    switch (answer->held) {
        case DigestAnswer::Held::Unknown:
            return {CoverWay::NoIdentifier, 0, {}};
        case DigestAnswer::Held::No:
            return {CoverWay::NotHeldThere, id, {}};
        case DigestAnswer::Held::Yes:
            break;
    }
    if (answer->ids.isEmpty()) return {CoverWay::NoIdentifier, 0, {}};
    if (!answer->ids.contains(id)) return {CoverWay::NotHeldThere, id, {}};
    return {CoverWay::Upload, id, *to_go};
}

KnownForm& CatalogueHoldings::_form(const CatalogueRecord& record) {
    KnownForm* form = _form_with(record.bytes);
    if (!form) {
        KnownForm added;
        added.form = record;
        added.content = content_of(record);
        forms_.push_back(std::move(added));
        form = &forms_.back();
    }
    form->last_had = ++clock_;
    return *form;
}

const KnownForm* CatalogueHoldings::_form_with(const QByteArray& bytes) const {
    for (const KnownForm& form : forms_) {
        if (form.form.bytes == bytes) return &form;
    }
    return nullptr;
}

KnownForm& CatalogueHoldings::_went(const CatalogueRecord& sent, const std::optional<SendOf>& send) {
    // The draft's kept cover, found before the form is added (the reference stays valid no longer).
    const std::optional<qint64> replace_id = send ? send->replace_id : std::nullopt;
    const std::optional<DraftCover> kept =
        replace_id && draft_cover(*replace_id) ? std::optional(*draft_cover(*replace_id)) : std::nullopt;
    KnownForm& form = _form(sent);
    if (!send) return form;
    last_sent_ = sent.bytes;
    if (replace_id && !form.known_ids.contains(*replace_id)) form.known_ids.append(*replace_id);
    if (kept) form.draft_cover = kept;
    return form;
}

KnownForm* CatalogueHoldings::_form_with(const QByteArray& bytes) {
    return const_cast<KnownForm*>(std::as_const(*this)._form_with(bytes));
}

}  // namespace orb
