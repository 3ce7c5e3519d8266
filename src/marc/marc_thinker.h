#pragma once
// MarcThinker: the record rules behind the MARC editor. It creates new book records, keeps the
// control fields 001, 005 and 008, completes 040, builds the book 008, reads and writes the main
// descriptive fields with ISBD punctuation, and cleans up and completes a record before it is
// saved. It draws nothing and keeps no state besides its policy (and the clock it reads).
//
// White space: wherever these rules trim or strip "blanks", white space means QChar::isSpace,
// the same set QString::trimmed() removes (so a no-break space U+00A0 from an imported record
// counts as a blank). Using one definition everywhere keeps the ISBD setters and getters
// inverse to each other.
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "marc/marc_record.h"

namespace orb {

// The catalogue's public item pages, on the catalogue's host (the build option ORB_FOSTRA_BASE_URL).
inline constexpr const char* CATALOG_ITEM_BASE_URL = ORB_FOSTRA_BASE_URL "/item/";

// What a new record and the completions write. The editor uses the defaults.
struct NewRecordPolicy {
    QString control_001_prefix = QStringLiteral("VKR");
    QString rda_code = QStringLiteral("rda");
    QString agency_code = QStringLiteral("VKR");
    QString subject_source_code = QStringLiteral("DBN");
    QString cataloging_source_008_39 = QStringLiteral("c");
    // Address prefix of the catalogue's public item pages; the ISBN is appended for 856 $u.
    QString catalog_base_url = QString::fromUtf8(CATALOG_ITEM_BASE_URL);
};

// One 008 element per member. An absent or empty member takes the default of its positions; a
// blank is a value (it writes a blank).
struct Book008Args {
    std::optional<QString> type_date_06{};
    std::optional<QString> date1_07_10{};
    std::optional<QString> date2_11_14{};
    std::optional<QString> place_15_17{};
    std::optional<QString> illus_18{};
    std::optional<QString> audience_22{};
    std::optional<QString> form_item_23{};
    std::optional<QString> nature_24_27{};
    std::optional<QString> govpub_28{};
    std::optional<QString> conf_29{};
    std::optional<QString> fest_30{};
    std::optional<QString> index_31{};
    std::optional<QString> litform_33{};
    std::optional<QString> bio_34{};
    std::optional<QString> lang_35_37{};
    std::optional<QString> translit_38{};
    std::optional<QString> source_39{};
};

// One added personal entry (700) as the editor's list keeps it; k1 is the authority number ($1).
struct Marc700Item {
    QString a{}, b{}, c{}, d{}, e{}, t{}, n{}, p{}, k1{};

    bool operator==(const Marc700Item&) const = default;
};

// Arguments of set_100.
struct Marc100Args {
    QString name{};
    QString numbering{};
    QString titles{};
    QString dates{};
    QString role{};
    QString khw{};
    QString ind1 = QStringLiteral("1");
};

// Arguments of set_245.
struct Marc245Args {
    QString title{};
    QString medium{};
    QString subtitle{};
    QString subtitle_sep = QStringLiteral(":");
    QString part_number{};
    QString part_name{};
    QString responsibility{};
    QString ind1 = QStringLiteral("0");
    QString ind2 = QStringLiteral("0");
};

// The source of "now". Any time zone is accepted; the rules convert to UTC.
using MarcClock = std::function<QDateTime()>;

// Field builders shared by every rule: values trimmed, pairs whose value trims to nothing dropped.
QList<SubfieldPair> _mk_subfields(const QList<SubfieldPair>& pairs);
MarcField _mk_datafield(const QString& tag, QChar ind1 = QLatin1Char(' '), QChar ind2 = QLatin1Char(' '),
                        const QList<SubfieldPair>& pairs = {});

// ISBD helpers. Terminal characters are ".", "!", "?" and ")".
bool _isbd_terminal(const QString& text);
// Strips white space, "/", ":", ";" and "=" from the right; a final period stays.
QString _rstrip_isbd(const QString& text);
// Strips white space, "," and "." from the right.
QString _rstrip_isbd_name(const QString& text);
// As _rstrip_isbd_name, but a final period that closes an abbreviated forename stays: an initial
// ("Tolkien, J. R. R.") or a capital and one small letter after a blank or a hyphen ("Miłosz, Cz.",
// "Lis, J.-Ch."). Serves the name ($a) of 100 and 700; their other name elements ($b to $e) keep
// only the period of a one-letter initial, so a relator "Tł." reads as "Tł".
QString _rstrip_isbd_personal_name(const QString& text);

class MarcThinker {
  public:
    explicit MarcThinker(NewRecordPolicy policy = {}, MarcClock clock = {});

    NewRecordPolicy policy;

    // --- New record, control fields, 040, 008, 980 ---
    MarcRecord clone_record(const MarcRecord& record) const;
    MarcRecord create_new_book_record(const QString& isbn = {}) const;
    void _ensure_control(MarcRecord& record, const QString& tag, const QString& data) const;
    QString _now_005() const;
    QString _now_yymmdd() const;
    void _ensure_040(MarcRecord& record) const;
    QString build_008_book_norm(const Book008Args& args = {}) const;
    // Throws InputError unless the text is exactly 40 characters long; the record is then unchanged.
    void set_008(MarcRecord& record, const QString& text) const;
    QString _first_080_a(const MarcRecord& record) const;
    void _ensure_980_a_from_080(MarcRecord& record) const;
    void _replace_fields(MarcRecord& record, const QString& tag, const QList<MarcField>& fields) const;
    static QString _sf(const MarcField& field, QChar code);
    static QList<SubfieldPair> _field_pairs(const MarcField& field);

    // --- Getters: first field of the tag, first value of the code ---
    QString get_first_020_a(const MarcRecord& record) const;
    QString get_920_a(const MarcRecord& record) const;
    QString get_041_a(const MarcRecord& record) const;
    QString get_041_h(const MarcRecord& record) const;
    QString get_100_name(const MarcRecord& record) const;
    QString get_100_numbering(const MarcRecord& record) const;
    QString get_100_titles(const MarcRecord& record) const;
    QString get_100_dates(const MarcRecord& record) const;
    QString get_100_role(const MarcRecord& record) const;
    QString get_100_khw(const MarcRecord& record) const;
    QString get_100_indicator1(const MarcRecord& record) const;
    QString get_245_title(const MarcRecord& record) const;
    QString get_245_subtitle(const MarcRecord& record) const;
    // "=" when a subtitle follows a title or medium that ends in "=", else ":".
    QString get_245_subtitle_sep(const MarcRecord& record) const;
    QString get_245_medium(const MarcRecord& record) const;
    QString get_245_part_number(const MarcRecord& record) const;
    QString get_245_part_name(const MarcRecord& record) const;
    QString get_245_resp(const MarcRecord& record) const;
    QString get_245_indicator1(const MarcRecord& record) const;
    QString get_245_indicator2(const MarcRecord& record) const;
    QString get_260_place(const MarcRecord& record) const;
    QString get_260_publisher(const MarcRecord& record) const;
    QString get_260_year(const MarcRecord& record) const;
    QString get_description(const MarcRecord& record) const;
    QList<Marc700Item> get_700_entries(const MarcRecord& record) const;

    // --- Setters with ISBD punctuation ---
    // The ISBN as $a of one 020, ahead of its other subfields, in its place and with its identity:
    // the 020 of `field` while it is in the record, otherwise the first 020; a record without a
    // 020 gets one. An empty ISBN changes nothing.
    void set_or_update_020(MarcRecord& record, const QString& isbn,
                           std::optional<FieldId> field = std::nullopt) const;
    void set_or_update_920(MarcRecord& record, const QString& isbn_hyphenated) const;
    void set_041(MarcRecord& record, const QString& lang_a, const QString& lang_h,
                 const QString& ind1 = QStringLiteral("0")) const;
    void set_100(MarcRecord& record, const Marc100Args& args) const;
    void set_245(MarcRecord& record, const Marc245Args& args) const;
    void set_260(MarcRecord& record, const QString& place, const QString& publisher,
                 const QString& year) const;
    void set_description(MarcRecord& record, const QString& text) const;
    void set_700_entries(MarcRecord& record, const QList<Marc700Item>& entries,
                         const QString& ind1 = QStringLiteral("1"),
                         const QString& ind2 = QStringLiteral(" ")) const;

    // A 020 $a as a bare ISBN-10/13 for the catalogue link, or empty text.
    static QString _clean_isbn_for_url(const QString& value);

    // --- Clean-up, completions, text form ---
    // Whether a subject heading's second indicator names a thesaurus of its own (0 LCSH, 1 LC
    // children's, 2 MeSH, 3 NAL, 5 Canadian, 6 RVM), so that no source code in $2 may stand beside
    // it; 4 (source not specified), 7 (source in $2) and a blank leave room for one.
    static bool _names_own_thesaurus(QChar ind2);
    void apply_safe_completions(MarcRecord& record) const;
    void _apply_import_cleanup(MarcRecord& record) const;
    QString to_mnemonic(const MarcRecord& record) const;

  private:
    QDateTime _now_utc() const;

    MarcClock clock_;
};

}  // namespace orb
