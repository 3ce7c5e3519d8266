#pragma once
// The editor's eight authority lookups: each is the authority lookup dialog with its own table.
#include <QString>

#include <functional>

#include "ui/lookup/authority_lookup.h"

namespace orb {

// The specs, one per kind of heading (the person lookup has one per mode).
extern const LookupSpec DBN_600_SPEC;
extern const LookupSpec DBN_600_TITLE_SPEC;
extern const LookupSpec DBN_110_SPEC;
extern const LookupSpec DBN_111_SPEC;
extern const LookupSpec DBN_130_SPEC;
extern const LookupSpec DBN_651_SPEC;
extern const LookupSpec DBN_655_SPEC;
extern const LookupSpec DBN_800_SPEC;
extern const LookupSpec DBN_DESCRIPTOR_SPEC;

// Person, optionally with the title of a work (title mode: a second entry and a $t column).
class Dbn600PersonLookupDialog : public AuthorityLookupDialog {
    Q_OBJECT
  public:
    Dbn600PersonLookupDialog(QWidget* parent, const ServiceEndpoints& endpoints, const QString& prefill = {},
                             const QString& prefill_title = {},
                             const QString& dialog_title = QStringLiteral("Wyszukaj osobe (600) – DBN BN"),
                             bool show_title_search = false);
};

class Dbn110CorpLookupDialog : public AuthorityLookupDialog {
    Q_OBJECT
  public:
    Dbn110CorpLookupDialog(
        QWidget* parent, const ServiceEndpoints& endpoints, const QString& prefill = {},
        const QString& dialog_title = QStringLiteral("Wyszukaj instytucje (110) – DBN BN"));
};

class Dbn111EventLookupDialog : public AuthorityLookupDialog {
    Q_OBJECT
  public:
    Dbn111EventLookupDialog(QWidget* parent, const ServiceEndpoints& endpoints, const QString& prefill = {},
                            const QString& dialog_title = QStringLiteral("Wyszukaj impreze (111) – DBN BN"));
};

class Dbn130TitleLookupDialog : public AuthorityLookupDialog {
    Q_OBJECT
  public:
    Dbn130TitleLookupDialog(
        QWidget* parent, const ServiceEndpoints& endpoints, const QString& prefill = {},
        const QString& dialog_title = QStringLiteral("Wyszukaj tytul ujednolicony (130) – DBN BN"));
};

class Dbn651GeoLookupDialog : public AuthorityLookupDialog {
    Q_OBJECT
  public:
    Dbn651GeoLookupDialog(QWidget* parent, const ServiceEndpoints& endpoints, const QString& prefill = {});
};

class Dbn655FormLookupDialog : public AuthorityLookupDialog {
    Q_OBJECT
  public:
    Dbn655FormLookupDialog(QWidget* parent, const ServiceEndpoints& endpoints, const QString& prefill = {});
};

class Dbn800LookupDialog : public AuthorityLookupDialog {
    Q_OBJECT
  public:
    Dbn800LookupDialog(QWidget* parent, const ServiceEndpoints& endpoints, const QString& prefill_name = {},
                       const QString& prefill_title = {});
};

// Topical descriptor; `on_direct_insert` adds a 650 heading while the dialog stays open.
class DbnDescriptorLookupDialog : public AuthorityLookupDialog {
    Q_OBJECT
  public:
    DbnDescriptorLookupDialog(QWidget* parent, const ServiceEndpoints& endpoints, const QString& prefill = {},
                              std::function<void(const LookupResult&)> on_direct_insert = {});
};

}  // namespace orb
