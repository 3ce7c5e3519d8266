#pragma once
// The record in the main window, in one place: where it came from, the bytes as loaded, the form it
// has now (the record the field list shows and the bytes that go and are saved), whether the
// editor's result stands, and the ISBN of the ISBN search that brought it. Only its verbs change
// it: a load, an accepted round trip through the editor, a send's or a registration's new form, a
// search that starts, a clear. Plain values; the window shows it and makes every request.
#include <QByteArray>
#include <QString>

#include <optional>

#include "marc/marc_record.h"
#include "services/catalogue_holdings.h"

namespace orb {

// Where the bytes in the window came from.
enum class RecordOrigin {
    Nothing,          // none loaded (a record made in the editor has no loaded bytes)
    File,             // "Wczytaj .mrc"
    Catalogue,        // a catalogue candidate of a search, a draft of the review list
    NationalLibrary,  // the National Library's answer to a search
};

// Whether what came from `origin` goes as its first record alone: a National Library answer does,
// whatever else it holds; a file and a catalogue record go whole.
bool goes_as_its_first_record(RecordOrigin origin);

// The form that goes of `record` with its bytes, which came from `origin`: a National Library
// answer as its first record alone, every other whole.
CatalogueRecord form_as_it_goes(RecordOrigin origin, const MarcRecord& record, const QByteArray& bytes);

class RecordInWindow {
  public:
    struct Load {
        RecordOrigin origin = RecordOrigin::Nothing;
        QByteArray bytes;
        MarcRecord first;  // the first record of the bytes, as read
        // How many records the bytes hold, when the caller has read them all; else counted here.
        std::optional<qsizetype> records;
        // The cleaned ISBN of the ISBN search whose candidate this is; empty for every other load.
        QString searched_isbn;
    };

    // ---- The verbs

    // Bytes come in: they are the bytes as loaded and the form, and the editor's result no longer
    // stands.
    void load(Load loaded);
    // The editor handed back `record` with `bytes` for the form in the window: of several records it
    // replaces the first (an unchanged round trip, a new 005 only, leaves the form as it was); of one
    // record, or of a National Library answer, it is the form. The editor's result stands from now
    // on, and the record is no longer the one the ISBN search brought.
    void accept_round_trip(const MarcRecord& record, const QByteArray& bytes);
    // A send or a registration gave the form a new 001, or put the form the catalogue holds in its
    // place.
    void take_new_form(const MarcRecord& record, const QByteArray& bytes);
    void take_new_form(const CatalogueRecord& form) { take_new_form(form.record, form.bytes); }
    // A search starts: the record stays held, but the editor's result no longer stands.
    void search_started() { editor_result_stands_ = false; }
    void clear();

    // ---- What it holds

    // The bytes exactly as loaded; nothing for none (also for a record made in the editor).
    const std::optional<QByteArray>& loaded_bytes() const { return loaded_; }
    // The form: the record the field list shows, and its bytes.
    const std::optional<MarcRecord>& record() const { return record_; }
    const std::optional<QByteArray>& bytes() const { return bytes_; }
    bool has_form() const { return record_ && bytes_; }
    bool editor_result_stands() const { return editor_result_stands_; }
    RecordOrigin origin() const { return origin_; }
    // How many records the loaded bytes hold (0 with none loaded).
    qsizetype loaded_records() const { return loaded_records_; }
    // The ISBN search's own cleaned ISBN while the record in the window is the candidate it brought
    // and no round trip through the editor has been accepted since; else empty.
    const QString& searched_isbn() const { return searched_isbn_; }
    // What goes to the catalogue and is saved: the form, as it goes. Only with a form.
    CatalogueRecord as_it_goes() const;

  private:
    RecordOrigin origin_ = RecordOrigin::Nothing;
    std::optional<QByteArray> loaded_;
    qsizetype loaded_records_ = 0;
    std::optional<MarcRecord> record_;
    std::optional<QByteArray> bytes_;
    bool editor_result_stands_ = false;
    QString searched_isbn_;
};

}  // namespace orb
