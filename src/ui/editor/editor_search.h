#pragma once
// The authority search buttons of the editor's name, title, series and subject forms: one table
// (handler, lookup, window title, the form values it searches for, which result key goes to which
// form value) and one function that opens the lookup and copies the chosen heading into the form.
#include <QString>

#include <utility>
#include <vector>

#include "ui/editor/editor_context.h"

namespace orb::editor {

// Which lookup dialog a search opens.
enum class LookupKind {
    Person,           // Dbn600PersonLookupDialog
    PersonWithTitle,  // Dbn600PersonLookupDialog with the title search
    Corporate,        // Dbn110CorpLookupDialog
    Meeting,          // Dbn111EventLookupDialog
    UniformTitle,     // Dbn130TitleLookupDialog
    Geographic,       // Dbn651GeoLookupDialog
    GenreForm,        // Dbn655FormLookupDialog
    PersonSeries,     // Dbn800LookupDialog
    Descriptor,       // DbnDescriptorLookupDialog, with the 650 direct insert
};

struct AuthoritySearch {
    QString handler;
    LookupKind kind;
    QString dialog_title;  // empty: the lookup's own title
    QStringList prefill;   // form values searched for, in the dialog's query order
    std::vector<std::pair<QString, QString>> result_to_form;  // result key -> form value
};

const std::vector<AuthoritySearch>& authority_searches();

// Opens the search's lookup as a modal child of the editor and, when the user inserts a heading,
// writes the mapped keys into the form (a key the result lacks writes an empty value). Nothing
// else changes.
void run_authority_search(EditorContext& ctx, const AuthoritySearch& search);

void register_search_handlers(EditorContext& ctx);

}  // namespace orb::editor
