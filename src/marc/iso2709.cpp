#include "marc/iso2709.h"

#include <algorithm>
#include <array>

#include "platform/errors.h"

namespace orb::iso2709 {

namespace {

constexpr int DIRECTORY_ENTRY = 12;
constexpr QChar BLANK = QLatin1Char(' ');
constexpr QChar REPLACEMENT = QChar(0xFFFD);

// The characters that may stand in a leader, a tag or an indicator: printable ASCII. Reader and
// writer share these tests so that whatever is read can be written again unchanged.
bool is_printable_ascii(uint u) { return u >= 0x20 && u < 0x7F; }
bool is_printable_ascii(QChar c) { return is_printable_ascii(c.unicode()); }

// A subfield code is one character that is no control character (the delimiters and terminators
// included) and no half of a surrogate pair; anything else could not be told apart on reading.
bool is_valid_code(QChar c) {
    const ushort u = c.unicode();
    return u >= 0x20 && u != 0x7F && !c.isSurrogate();
}

bool is_reserved(ushort u) { return u == 0x1D || u == 0x1E || u == 0x1F; }

[[noreturn]] void fail_read() {
    throw InputError(QStringLiteral("Nie udało się sparsować rekordu MARC21 (%1 nic nie odczytał).")
                         .arg(QString::fromUtf8(READER_NAME)));
}

// Decimal number of `width` ASCII digits at `p`, or -1.
int digits_at(const char* p, int width) {
    int v = 0;
    for (int i = 0; i < width; ++i) {
        const char c = p[i];
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

QString decode(const char* p, qsizetype n) { return QString::fromUtf8(p, n); }  // invalid -> U+FFFD

QChar printable_or_blank(char c) {
    const auto u = static_cast<unsigned char>(c);
    return is_printable_ascii(u) ? QChar(u) : BLANK;
}

// One subfield from the bytes after its delimiter (at least one byte): the first character is the
// code, the rest the value.
SubfieldPair read_subfield(const char* p, qsizetype n) {
    const auto lead = static_cast<unsigned char>(p[0]);
    if (lead < 0x80) {
        const QChar code = is_valid_code(QChar(lead)) ? QChar(lead) : REPLACEMENT;
        return {code, decode(p + 1, n - 1)};
    }
    // A code outside ASCII: decode the whole chunk so that the code is exactly the first character
    // the decoder sees. A character beyond the Basic Multilingual Plane does not fit one code.
    const QString chunk = decode(p, n);
    if (chunk.at(0).isHighSurrogate() && chunk.size() > 1 && chunk.at(1).isLowSurrogate()) {
        return {REPLACEMENT, chunk.mid(2)};
    }
    const QChar code = is_valid_code(chunk.at(0)) ? chunk.at(0) : REPLACEMENT;
    return {code, chunk.mid(1)};
}

MarcField read_data_field(const QString& tag, const char* p, qsizetype n, int delimiters) {
    // The indicators are the bytes before the first delimiter (two of them in MARC 21); anything
    // else before it has no place in a data field.
    const char* first_delim = std::find(p, p + n, SUBFIELD_DELIMITER);
    const qsizetype head = first_delim - p;
    const QChar ind1 = head > 0 ? printable_or_blank(p[0]) : BLANK;
    const QChar ind2 = head > 1 ? printable_or_blank(p[1]) : BLANK;

    QList<SubfieldPair> pairs;
    const char* end = p + n;
    pairs.reserve(delimiters);
    const char* delim = first_delim;
    while (delim < end) {
        const char* start = delim + 1;
        const char* next = std::find(start, end, SUBFIELD_DELIMITER);
        if (next > start) pairs.append(read_subfield(start, next - start));  // a bare delimiter holds nothing
        delim = next;
    }
    return MarcField::data_field(tag, ind1, ind2, std::move(pairs));
}

// The tag as text. Numeric tags are made once per thread and shared, which spares an allocation for
// nearly every field of a record.
QString read_tag(const char* p) {
    if (p[0] >= '0' && p[0] <= '9' && p[1] >= '0' && p[1] <= '9' && p[2] >= '0' && p[2] <= '9') {
        thread_local std::array<QString, 1000> numeric;
        QString& tag = numeric[(p[0] - '0') * 100 + (p[1] - '0') * 10 + (p[2] - '0')];
        if (tag.isNull()) tag = QString::fromLatin1(p, 3);
        return tag;
    }
    return QString::fromLatin1(p, 3);
}

QString read_control_data(const char* p, qsizetype n) {
    QString data = decode(p, n);
    // A delimiter has no meaning in a control field and could not be written back.
    for (QChar& c : data) {
        if (c.unicode() == 0x1F) c = REPLACEMENT;
    }
    return data;
}

}  // namespace

MarcRecord read_first(const QByteArray& bytes) {
    const qsizetype size = bytes.size();
    const char* d = bytes.constData();
    if (size < MarcRecord::LEADER_LENGTH + 2) fail_read();

    // Only the first record's own bytes are looked at; whatever follows it is never touched.
    const int length = digits_at(d, 5);
    const int base = digits_at(d + 12, 5);
    if (length < MarcRecord::LEADER_LENGTH + 2 || length > size) fail_read();
    if (base < MarcRecord::LEADER_LENGTH + 1 || base > length - 1) fail_read();
    if (d[length - 1] != RECORD_TERMINATOR) fail_read();
    if (d[base - 1] != FIELD_TERMINATOR) fail_read();
    const int dir_len = base - 1 - MarcRecord::LEADER_LENGTH;
    if (dir_len % DIRECTORY_ENTRY != 0) fail_read();

    QString leader(MarcRecord::LEADER_LENGTH, BLANK);
    for (int i = 0; i < MarcRecord::LEADER_LENGTH; ++i) leader[i] = printable_or_blank(d[i]);
    MarcRecord record;
    record.set_leader(leader);

    QList<MarcField> fields;
    fields.reserve(dir_len / DIRECTORY_ENTRY);
    const int data_end = length - 1;  // the record terminator is no field's data
    for (int e = MarcRecord::LEADER_LENGTH; e < base - 1; e += DIRECTORY_ENTRY) {
        const char* entry = d + e;
        for (int k = 0; k < 3; ++k) {
            if (!is_printable_ascii(static_cast<unsigned char>(entry[k]))) fail_read();
        }
        const int flen = digits_at(entry + 3, 4);
        const int fstart = digits_at(entry + 7, 5);
        if (flen < 1 || fstart < 0) fail_read();
        const qint64 from = static_cast<qint64>(base) + fstart;
        if (from + flen > data_end) fail_read();

        // Each field ends in its terminator and holds no other terminator: otherwise the directory
        // does not describe these bytes.
        const char* fp = d + from;
        const qsizetype fn = flen - 1;
        if (fp[fn] != FIELD_TERMINATOR) fail_read();
        int terminators = 0;
        int delimiters = 0;
        for (qsizetype i = 0; i < fn; ++i) {  // one branch-free pass over the field
            terminators += (fp[i] == FIELD_TERMINATOR) | (fp[i] == RECORD_TERMINATOR);
            delimiters += fp[i] == SUBFIELD_DELIMITER;
        }
        if (terminators != 0) fail_read();

        const QString tag = read_tag(entry);
        if (MarcField::is_control_tag(tag)) {
            fields.append(MarcField::control(tag, read_control_data(fp, fn)));
        } else {
            fields.append(read_data_field(tag, fp, fn, delimiters));
        }
    }
    record.set_fields(std::move(fields));
    return record;
}

RecordsRead read_records(const QByteArray& bytes) {
    RecordsRead out;
    qsizetype at = 0;   // where the next record may start
    qsizetype end = 0;  // the end of the last record read
    while (at < bytes.size()) {
        // A view of what is left, not a copy: a file of many records is read in one pass.
        const QByteArray left = QByteArray::fromRawData(bytes.constData() + at, bytes.size() - at);
        // The first record must be read; after it, whatever does not read as a record ends the
        // records.
        MarcRecord record;
        try {
            record = read_first(left);
        } catch (const InputError&) {
            if (out.records.isEmpty()) throw;
            // Past the filler bytes, no record: what follows the last record stays as it is.
            out.rest = bytes.mid(end);
            break;
        }
        const int length = digits_at(left.constData(), 5);  // read_first checked it
        out.records.append({std::move(record), QByteArray(left.constData(), length), at});
        at += length;
        end = at;
        // A DOS end-of-file byte, NUL padding or a line break between records belongs to neither.
        while (at < bytes.size() && is_filler_byte(bytes.at(at))) ++at;
    }
    if (out.records.isEmpty()) fail_read();
    return out;
}

namespace {

[[noreturn]] void refuse(const QString& message) { throw InputError(message); }

void put_digits(char* p, int width, qint64 value) {
    for (int i = width - 1; i >= 0; --i) {
        p[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

[[noreturn]] void refuse_reserved(const QString& tag) {
    refuse(QStringLiteral("Pole %1 zawiera znak sterujący zastrzeżony dla formatu ISO 2709 "
                          "(0x1D, 0x1E lub 0x1F); rekordu nie zapisano.")
               .arg(tag));
}

// Appends the text in UTF-8, refusing the delimiter and the terminators, which would change the
// record's structure. Half a surrogate pair, which no reading can give, is written as U+FFFD.
void append_text(QByteArray& out, const QString& tag, const QChar* src, qsizetype n) {
    const qsizetype at = out.size();
    out.resize(at + 3 * n);  // the most UTF-8 can take for one UTF-16 unit
    auto* dst = reinterpret_cast<unsigned char*>(out.data() + at);
    for (qsizetype i = 0; i < n; ++i) {
        uint u = src[i].unicode();
        if (u < 0x80) {
            if (is_reserved(static_cast<ushort>(u))) refuse_reserved(tag);
            *dst++ = static_cast<unsigned char>(u);
        } else if (u < 0x800) {
            *dst++ = static_cast<unsigned char>(0xC0 | (u >> 6));
            *dst++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
        } else {
            if (QChar::isHighSurrogate(u) && i + 1 < n && src[i + 1].isLowSurrogate()) {
                const uint cp = QChar::surrogateToUcs4(static_cast<char16_t>(u), src[++i].unicode());
                *dst++ = static_cast<unsigned char>(0xF0 | (cp >> 18));
                *dst++ = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
                *dst++ = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
                *dst++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
                continue;
            }
            if (QChar::isSurrogate(u)) u = REPLACEMENT.unicode();
            *dst++ = static_cast<unsigned char>(0xE0 | (u >> 12));
            *dst++ = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
            *dst++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
        }
    }
    out.truncate(reinterpret_cast<char*>(dst) - out.constData());
}

void append_text(QByteArray& out, const QString& tag, const QString& text) {
    append_text(out, tag, text.constData(), text.size());
}

}  // namespace

QByteArray write(const MarcRecord& record) {
    const QString& leader = record.leader();
    if (leader.size() != MarcRecord::LEADER_LENGTH ||
        !std::all_of(leader.begin(), leader.end(), [](QChar c) { return is_printable_ascii(c); })) {
        refuse(
            QStringLiteral("Nagłówek rekordu (LDR) musi mieć dokładnie 24 drukowalne znaki ASCII; "
                           "rekordu nie zapisano."));
    }

    QByteArray directory;
    QByteArray data;
    directory.reserve(record.field_count() * DIRECTORY_ENTRY);
    data.reserve(4096);
    for (const MarcField& f : record.fields()) {
        const QString& tag = f.tag();
        if (tag.size() != 3 ||
            !std::all_of(tag.begin(), tag.end(), [](QChar c) { return is_printable_ascii(c); })) {
            refuse(QStringLiteral(
                       "Etykieta pola „%1” musi mieć trzy drukowalne znaki ASCII; rekordu nie zapisano.")
                       .arg(tag));
        }
        // A reader decides the kind by the tag alone, so a field of the other kind would come back
        // as something else.
        if (f.is_control() != MarcField::is_control_tag(tag)) {
            refuse(
                f.is_control()
                    ? QStringLiteral(
                          "Pole %1 nie może być polem kontrolnym (tylko 001-009); rekordu nie zapisano.")
                          .arg(tag)
                    : QStringLiteral("Pole %1 jest polem kontrolnym i nie może mieć wskaźników ani podpól; "
                                     "rekordu nie zapisano.")
                          .arg(tag));
        }
        const qsizetype start = data.size();
        if (f.is_control()) {
            append_text(data, tag, f.data());
        } else {
            for (QChar ind : {f.indicator1(), f.indicator2()}) {
                if (!is_printable_ascii(ind)) {
                    refuse(
                        QStringLiteral("Wskaźnik pola %1 musi być jednym drukowalnym znakiem ASCII (pusty to "
                                       "spacja); rekordu nie zapisano.")
                            .arg(tag));
                }
            }
            data.append(static_cast<char>(f.indicator1().unicode()));
            data.append(static_cast<char>(f.indicator2().unicode()));
            for (const SubfieldPair& p : f.subfields()) {
                if (!is_valid_code(p.code)) {
                    refuse(
                        QStringLiteral("Pole %1 ma podpole bez poprawnego kodu (kod musi być jednym znakiem, "
                                       "nie znakiem sterującym); rekordu nie zapisano.")
                            .arg(tag));
                }
                data.append(SUBFIELD_DELIMITER);
                append_text(data, tag, &p.code, 1);
                append_text(data, tag, p.value);
            }
        }
        data.append(FIELD_TERMINATOR);
        const qsizetype field_bytes = data.size() - start;
        if (field_bytes > MAX_FIELD_BYTES) {
            refuse(QStringLiteral("Pole %1 ma %2 bajtów, a format ISO 2709 dopuszcza najwyżej %3; "
                                  "rekordu nie zapisano.")
                       .arg(tag)
                       .arg(field_bytes)
                       .arg(MAX_FIELD_BYTES));
        }
        if (MarcRecord::LEADER_LENGTH + directory.size() + DIRECTORY_ENTRY + 1 + data.size() + 1 >
            MAX_RECORD_BYTES) {
            refuse(QStringLiteral("Rekord ma ponad %1 bajtów, a tyle najwyżej dopuszcza format ISO 2709; "
                                  "rekordu nie zapisano.")
                       .arg(MAX_RECORD_BYTES));
        }
        char entry[DIRECTORY_ENTRY];
        for (int k = 0; k < 3; ++k) entry[k] = static_cast<char>(tag.at(k).unicode());
        put_digits(entry + 3, 4, field_bytes);
        put_digits(entry + 7, 5, start);
        directory.append(entry, DIRECTORY_ENTRY);
    }

    const qint64 base = MarcRecord::LEADER_LENGTH + directory.size() + 1;
    const qint64 length = base + data.size() + 1;  // bounded by the check above

    QByteArray out;
    out.reserve(static_cast<qsizetype>(length));
    for (QChar c : leader) out.append(static_cast<char>(c.unicode()));
    put_digits(out.data(), 5, length);
    put_digits(out.data() + 12, 5, base);
    out.append(directory);
    out.append(FIELD_TERMINATOR);
    out.append(data);
    out.append(RECORD_TERMINATOR);
    return out;
}

}  // namespace orb::iso2709
