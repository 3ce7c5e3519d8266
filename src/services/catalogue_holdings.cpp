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

// ---- The window's records ------------------------------------------------------------------------

void CatalogueHoldings::came_in(const CatalogueRecord& record, bool from_catalogue) {
    KnownForm& form = _form(record, std::nullopt);
    if (from_catalogue) form.held = KnownForm::Held::Yes;
}

void CatalogueHoldings::another_record() { chosen_cover_.reset(); }

void CatalogueHoldings::cover_chosen(const std::optional<QString>& md5) { chosen_cover_ = md5; }

void CatalogueHoldings::cover_cleared() { chosen_cover_.reset(); }

// ---- The catalogue's answers ----------------------------------------------------------------------

void CatalogueHoldings::created(const CatalogueRecord& sent, const std::optional<MarcRecord>& made_from,
                                qint64 record_id, const CoverToSend& cover, bool cover_taken) {
    KnownForm& form = _form(sent, made_from);
    form.held = KnownForm::Held::Yes;
    // An upload that failed, or whose answer never came, leaves the cover the record holds unknown.
    form.own = KnownForm::Own{record_id > 0 ? std::optional<qint64>(record_id) : std::nullopt,
                              cover_taken ? cover.md5 : std::nullopt};
}

void CatalogueHoldings::refused_as_held(const CatalogueRecord& sent, const std::optional<MarcRecord>& made_from) {
    _form(sent, made_from).held = KnownForm::Held::Yes;
}

void CatalogueHoldings::found_held(const CatalogueRecord& record, const QList<qint64>& ids) {
    KnownForm& form = _form(record, std::nullopt);
    form.held = KnownForm::Held::Yes;
    // Listed under other identifiers only: the content is now held by records of others.
    if (form.own && !ids.isEmpty() && (!form.own->record_id || !ids.contains(*form.own->record_id)))
        form.own.reset();
}

void CatalogueHoldings::unanswered(const CatalogueRecord& sent, const std::optional<MarcRecord>& made_from) {
    KnownForm& form = _form(sent, made_from);
    if (form.held == KnownForm::Held::Unknown) form.held = KnownForm::Held::Unanswered;
}

void CatalogueHoldings::cover_question_answered(const QByteArray& bytes, const DigestAnswer& answer) {
    KnownForm* form = const_cast<KnownForm*>(_form_with(bytes));
    if (!form || !form->own) return;
    // A failed question tells nothing of the record; an answer listing no identifier neither.
    if (answer.held == DigestAnswer::Held::Unknown) return;
    if (answer.held == DigestAnswer::Held::Yes &&
        (answer.ids.isEmpty() || (form->own->record_id && answer.ids.contains(*form->own->record_id))))
        return;
    // Replaced, gone, or the content now held by another record: not this window's any more.
    form->own.reset();
}

void CatalogueHoldings::cover_uploaded(qint64 record_id, const QString& md5) {
    if (KnownForm* form = _own_form(record_id)) form->own->cover = md5;
}

void CatalogueHoldings::cover_upload_unanswered(qint64 record_id) {
    if (KnownForm* form = _own_form(record_id)) form->own->cover.reset();
}

// ---- The roads' questions -------------------------------------------------------------------------

const KnownForm* CatalogueHoldings::form_of(const MarcRecord& record) const {
    const std::optional<QByteArray> content = written_without_005(record);
    if (!content) return nullptr;
    const KnownForm* last = nullptr;
    const KnownForm* last_unanswered = nullptr;
    const KnownForm* last_held = nullptr;
    for (const KnownForm& form : forms_) {
        if (!form.contents.contains(*content)) continue;
        last = &form;
        if (form.held == KnownForm::Held::Yes) last_held = &form;
        if (form.held == KnownForm::Held::Unanswered) last_unanswered = &form;
    }
    if (last_held) return last_held;
    if (last_unanswered) return last_unanswered;
    return last;
}

const KnownForm* CatalogueHoldings::held_form(const MarcRecord& record) const {
    const KnownForm* form = form_of(record);
    return form && form->known_held() ? form : nullptr;
}

FormToGo CatalogueHoldings::form_to_go(const CatalogueRecord& in_window) const {
    const KnownForm* form = form_of(in_window.record);
    if (!form) return {in_window};
    if (form->known_held()) return {form->form, form->held};
    // The form as it came, whose digest the catalogue may know; not a new 005's.
    if (in_window.bytes == form->form.bytes) return {in_window};
    try {
        return {{form->form.record, iso2709::write(form->form.record)}};
    } catch (const UserError&) {
        return {in_window};
    }
}

CoverStep CatalogueHoldings::cover_step(const QByteArray& refused, const CoverToSend& cover,
                                        const std::optional<DigestAnswer>& answer) const {
    const KnownForm* form = _form_with(refused);
    if (!form || !form->own) return {CoverWay::NotThisWindows};
    if (!form->own->record_id) return {CoverWay::NoIdentifier};
    const qint64 id = *form->own->record_id;
    if (cover.placeholder || !cover.md5 || !chosen_cover_ || *chosen_cover_ != *cover.md5)
        return {CoverWay::NoNewCover};
    if (form->own->cover == cover.md5) return {CoverWay::NoNewCover};
    if (!answer) return {CoverWay::Ask, id};
    switch (answer->held) {
        case DigestAnswer::Held::Unknown:
            return {CoverWay::NoIdentifier};
        case DigestAnswer::Held::No:
            return {CoverWay::NotHeldThere, id};
        case DigestAnswer::Held::Yes:
            break;
    }
    if (answer->ids.isEmpty()) return {CoverWay::NoIdentifier};
    if (!answer->ids.contains(id)) return {CoverWay::NotHeldThere, id};
    return {CoverWay::Upload, id};
}

KnownForm& CatalogueHoldings::_form(const CatalogueRecord& record, const std::optional<MarcRecord>& made_from) {
    KnownForm* form = const_cast<KnownForm*>(_form_with(record.bytes));
    if (!form) {
        forms_.push_back(KnownForm{record, {}, KnownForm::Held::Unknown, std::nullopt});
        form = &forms_.back();
    }
    for (const MarcRecord* r : {&record.record, made_from ? &*made_from : nullptr}) {
        if (!r) continue;
        const std::optional<QByteArray> content = written_without_005(*r);
        if (content && !form->contents.contains(*content)) form->contents.append(*content);
    }
    return *form;
}

const KnownForm* CatalogueHoldings::_form_with(const QByteArray& bytes) const {
    for (const KnownForm& form : forms_) {
        if (form.form.bytes == bytes) return &form;
    }
    return nullptr;
}

KnownForm* CatalogueHoldings::_own_form(qint64 record_id) {
    for (KnownForm& form : forms_) {
        if (form.own && form.own->record_id == record_id) return &form;
    }
    return nullptr;
}

}  // namespace orb
