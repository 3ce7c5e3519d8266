#include "services/record_in_window.h"

#include <utility>

#include "marc/iso2709.h"
#include "platform/errors.h"

namespace orb {

namespace {

// The records the bytes hold: one without a second reading when the first record's length is the
// bytes' own (the common load), else every record read in turn.
qsizetype records_in(const QByteArray& bytes) {
    if (bytes.size() >= 5 && bytes.left(5).toInt() == bytes.size()) return 1;
    try {
        return iso2709::read_records(bytes).records.size();
    } catch (const UserError&) {
        return 1;  // the caller read its first record
    }
}

}  // namespace

bool goes_as_its_first_record(RecordOrigin origin) { return origin == RecordOrigin::NationalLibrary; }

CatalogueRecord form_as_it_goes(RecordOrigin origin, const MarcRecord& record, const QByteArray& bytes) {
    if (!goes_as_its_first_record(origin)) return {record, bytes};
    return {record, first_record_alone(bytes)};
}

void RecordInWindow::load(Load loaded) {
    origin_ = loaded.origin;
    loaded_records_ = loaded.records ? *loaded.records : records_in(loaded.bytes);
    record_ = std::move(loaded.first);
    bytes_ = loaded.bytes;
    loaded_ = std::move(loaded.bytes);
    editor_result_stands_ = false;
    searched_isbn_ = std::move(loaded.searched_isbn);
}

void RecordInWindow::accept_round_trip(const MarcRecord& record, const QByteArray& bytes) {
    // The form the editor was opened on, as it goes: nothing changes it while the editor is open.
    if (has_form() && !bytes.isEmpty()) {
        CatalogueRecord form = edited_form({record, bytes}, as_it_goes());
        record_ = std::move(form.record);
        bytes_ = std::move(form.bytes);
    } else {
        record_ = record;
        bytes_ = bytes;
    }
    editor_result_stands_ = true;
    searched_isbn_.clear();
}

void RecordInWindow::take_new_form(const MarcRecord& record, const QByteArray& bytes) {
    record_ = record;
    bytes_ = bytes;
}

void RecordInWindow::clear() { *this = RecordInWindow(); }

CatalogueRecord RecordInWindow::as_it_goes() const { return form_as_it_goes(origin_, *record_, *bytes_); }

}  // namespace orb
