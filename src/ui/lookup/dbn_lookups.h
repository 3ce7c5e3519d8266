#pragma once
// The editor's eight authority lookups: each is the authority lookup dialog with its own table.
#include <QString>

#include <functional>

#include "ui/lookup/authority_lookup.h"

namespace orb {

// The definitions, one per kind of heading (the person lookup has one per mode).
extern const LookupDef DBN_600_DEF;
extern const LookupDef DBN_600_TITLE_DEF;
extern const LookupDef DBN_110_DEF;
extern const LookupDef DBN_111_DEF;
extern const LookupDef DBN_130_DEF;
extern const LookupDef DBN_651_DEF;
extern const LookupDef DBN_655_DEF;
extern const LookupDef DBN_800_DEF;
extern const LookupDef DBN_DESCRIPTOR_DEF;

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
