/*
 * Models MARC fields and records, where each field carries a process-wide identity drawn from one
 * atomic counter and each record keeps its fields in order with no two sharing an identity. A
 * field is either a control field holding raw data or a data field with two indicators and an
 * ordered list of subfield code/value pairs. Record edits locate fields by identity through a
 * linear scan, and any incoming field whose identity is already present gets a fresh one. Record
 * equality compares the leader and field content in order, ignoring identities.
 */
#include "marc/marc_record.h"

#include <atomic>
#include <unordered_set>

namespace orb {

FieldId MarcField::next_id() {
    static std::atomic<FieldId> counter{0};
    // Pre-increment makes the first identity 1, so 0 is never issued.
    return ++counter;
}

MarcField::MarcField() : id_(next_id()), tag_(QStringLiteral("   ")) {}

bool MarcField::is_control_tag(const QString& tag) {
    if (tag.size() != 3) return false;
    for (QChar c : tag) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    }
    // Equal-length digit strings compare like numbers, so "001" to "009" (and "000") pass while
    // "010" or "245" fail.
    return tag < QStringLiteral("010");
}

MarcField MarcField::control(const QString& tag, const QString& data) {
    MarcField f;
    f.tag_ = tag;
    f.control_ = true;
    f.data_ = data;
    return f;
}

MarcField MarcField::data_field(const QString& tag, QChar ind1, QChar ind2, QList<SubfieldPair> subfields) {
    MarcField f;
    f.tag_ = tag;
    f.control_ = false;
    f.ind1_ = ind1;
    f.ind2_ = ind2;
    f.subfields_ = std::move(subfields);
    return f;
}

QStringList MarcField::values(QChar code) const {
    QStringList out;
    for (const auto& p : subfields_) {
        if (p.code == code) out.append(p.value);
    }
    return out;
}

QString MarcField::first_value(QChar code) const {
    for (const auto& p : subfields_) {
        if (p.code == code) return p.value;
    }
    return {};
}

bool MarcField::has_code(QChar code) const {
    for (const auto& p : subfields_) {
        if (p.code == code) return true;
    }
    return false;
}

bool MarcField::same_content(const MarcField& o) const {
    if (tag_ != o.tag_ || control_ != o.control_) return false;
    // Control fields compare only their data, so indicators and subfields are ignored for them.
    if (control_) return data_ == o.data_;
    return ind1_ == o.ind1_ && ind2_ == o.ind2_ && subfields_ == o.subfields_;
}

// Copies content under a new identity, so the copy can sit in the same record as the original.
MarcField MarcField::with_new_id() const {
    MarcField f = *this;
    f.id_ = next_id();
    return f;
}

MarcRecord::MarcRecord() : leader_(LEADER_LENGTH, QLatin1Char(' ')) {}

void MarcRecord::set_fields(QList<MarcField> fields) {
    // Fields made one after another (a parsed record) have rising identities and need no look-up.
    bool rising = true;
    // Strictly rising identities cannot repeat, so the duplicate check is skipped; e.g. 3,5,9 is
    // taken as is, while 5,3,5 falls through.
    for (qsizetype i = 1; i < fields.size() && rising; ++i) rising = fields[i - 1].id_ < fields[i].id_;
    if (rising) {
        fields_ = std::move(fields);
        return;
    }
    std::unordered_set<FieldId> seen;
    for (auto& f : fields) {
        // The first occurrence keeps its identity; each later duplicate is renumbered and the new
        // number is recorded too.
        if (!seen.insert(f.id_).second) {
            f.id_ = MarcField::next_id();
            seen.insert(f.id_);
        }
    }
    fields_ = std::move(fields);
}

QList<MarcField> MarcRecord::fields_of(const QString& tag) const {
    QList<MarcField> out;
    for (const auto& f : fields_) {
        if (f.tag() == tag) out.append(f);
    }
    return out;
}

const MarcField* MarcRecord::first_field(const QString& tag) const {
    for (const auto& f : fields_) {
        if (f.tag() == tag) return &f;
    }
    return nullptr;
}

MarcField* MarcRecord::first_field(const QString& tag) {
    for (auto& f : fields_) {
        if (f.tag() == tag) return &f;
    }
    return nullptr;
}

int MarcRecord::index_of(FieldId id) const {
    for (int i = 0; i < fields_.size(); ++i) {
        if (fields_[i].id() == id) return i;
    }
    return -1;
}

const MarcField* MarcRecord::field_by_id(FieldId id) const {
    int i = index_of(id);
    return i < 0 ? nullptr : &fields_[i];
}

MarcField* MarcRecord::field_by_id(FieldId id) {
    int i = index_of(id);
    return i < 0 ? nullptr : &fields_[i];
}

FieldId MarcRecord::append_field(MarcField field) {
    // The returned identity is the one actually stored, which may differ from the argument's.
    if (index_of(field.id()) >= 0) field.id_ = MarcField::next_id();
    fields_.append(std::move(field));
    return fields_.last().id();
}

bool MarcRecord::replace_field(const MarcField& field) {
    int i = index_of(field.id());
    if (i < 0) return false;
    // Keeps the field's position and identity.
    fields_[i] = field;
    return true;
}

void MarcRecord::replace_at(int index, MarcField field) {
    int other = index_of(field.id());
    // Replacing a field with its own edited copy at the same index keeps the identity; only a
    // clash elsewhere renumbers.
    if (other >= 0 && other != index) field.id_ = MarcField::next_id();
    fields_[index] = std::move(field);
}

void MarcRecord::insert_at(int index, MarcField field) {
    if (index_of(field.id()) >= 0) field.id_ = MarcField::next_id();
    fields_.insert(index, std::move(field));
}

bool MarcRecord::remove_field(FieldId id) {
    int i = index_of(id);
    if (i < 0) return false;
    fields_.removeAt(i);
    return true;
}

int MarcRecord::remove_fields(const QString& tag) {
    // Returns how many fields were removed, zero when none match.
    return static_cast<int>(fields_.removeIf([&](const MarcField& f) { return f.tag() == tag; }));
}

bool MarcRecord::operator==(const MarcRecord& o) const {
    // Fields are compared pairwise in order, so the same fields in another order make records
    // unequal.
    if (leader_ != o.leader_ || fields_.size() != o.fields_.size()) return false;
    for (int i = 0; i < fields_.size(); ++i) {
        if (!fields_[i].same_content(o.fields_[i])) return false;
    }
    return true;
}

}  // namespace orb
