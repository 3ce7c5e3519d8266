#pragma once
// The one in-memory MARC 21 record shared by every part of the application.
//
// Fields carry a stable identity (id()) that survives other fields being added, removed or
// reordered, so "that very field" can be found again after the record changed around it.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace orb {

struct SubfieldPair {
    QChar code;
    QString value;

    bool operator==(const SubfieldPair&) const = default;
};

using FieldId = std::uint64_t;

class MarcField {
  public:
    // A control field (tags 001-009) from its data.
    static MarcField control(const QString& tag, const QString& data);
    // A data field from its indicators (a blank is a space) and subfield pairs.
    static MarcField data_field(const QString& tag, QChar ind1, QChar ind2,
                                QList<SubfieldPair> subfields = {});
    // Whether the tag makes a control field: three digits below 010. Every other tag makes a data field.
    static bool is_control_tag(const QString& tag);

    MarcField();  // an empty data field with tag "   "

    FieldId id() const { return id_; }
    const QString& tag() const { return tag_; }
    bool is_control() const { return control_; }

    // Control field.
    const QString& data() const { return data_; }
    void set_data(const QString& data) { data_ = data; }

    // Data field.
    QChar indicator1() const { return ind1_; }
    QChar indicator2() const { return ind2_; }
    void set_indicator1(QChar c) { ind1_ = c; }
    void set_indicator2(QChar c) { ind2_ = c; }
    const QList<SubfieldPair>& subfields() const { return subfields_; }
    QList<SubfieldPair>& subfields() { return subfields_; }
    void set_subfields(QList<SubfieldPair> pairs) { subfields_ = std::move(pairs); }
    void append_subfield(QChar code, const QString& value) { subfields_.append({code, value}); }

    // All values of the pairs with this code, in order, empty values included.
    QStringList values(QChar code) const;
    // The first value of the code, or empty text.
    QString first_value(QChar code) const;
    bool has_code(QChar code) const;

    // Same content (tag, kind, data or indicators and pairs); the identity is not compared.
    bool same_content(const MarcField& other) const;
    bool operator==(const MarcField& other) const { return same_content(other); }

    // A fresh identity for a copy that is to live beside its original.
    MarcField with_new_id() const;

  private:
    static FieldId next_id();

    FieldId id_;
    QString tag_;
    bool control_ = false;
    QString data_;
    QChar ind1_ = QLatin1Char(' ');
    QChar ind2_ = QLatin1Char(' ');
    QList<SubfieldPair> subfields_;

    friend class MarcRecord;
};

class MarcRecord {
  public:
    static constexpr int LEADER_LENGTH = 24;

    MarcRecord();  // empty record, leader of 24 blanks, no fields

    const QString& leader() const { return leader_; }
    void set_leader(const QString& leader) { leader_ = leader; }

    // The ordered field sequence. Replacing it whole is how callers reorder.
    const QList<MarcField>& fields() const { return fields_; }
    void set_fields(QList<MarcField> fields);
    int field_count() const { return static_cast<int>(fields_.size()); }

    // Every field with the tag, in record order, as a separate list (safe to walk while the
    // record changes).
    QList<MarcField> fields_of(const QString& tag) const;
    // The first field with the tag, or nullptr. The pointer is valid until the record changes.
    const MarcField* first_field(const QString& tag) const;
    MarcField* first_field(const QString& tag);
    bool has_field(const QString& tag) const { return first_field(tag) != nullptr; }

    // Look-up by identity; nullptr when the field has left the record.
    const MarcField* field_by_id(FieldId id) const;
    MarcField* field_by_id(FieldId id);
    int index_of(FieldId id) const;  // -1 when absent

    // The field becomes the last one. A field whose identity is already in the record is
    // appended as a copy with a new identity. Returns the identity it has in the record.
    FieldId append_field(MarcField field);
    // Replace the field that has the same identity, at its position; false when it is gone.
    bool replace_field(const MarcField& field);
    // Replace the element at a position (the clean-up tab edits fields in place).
    void replace_at(int index, MarcField field);
    void insert_at(int index, MarcField field);
    // That very field leaves the record; the others keep their order.
    bool remove_field(FieldId id);
    // All fields with the tag leave the record; returns how many.
    int remove_fields(const QString& tag);

    // Same leader and same fields in the same order (identities not compared).
    bool operator==(const MarcRecord& other) const;

  private:
    QString leader_;
    QList<MarcField> fields_;
};

}  // namespace orb
