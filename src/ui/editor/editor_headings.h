#pragma once
// The subject heading lists' ways in from outside the list buttons: the verification windows'
// corrections and moves, and the descriptor lookup's direct insert.
#include <QString>

#include <vector>

#include "ui/editor/editor_context.h"
#include "ui/lookup/authority_lookup.h"
#include "ui/lookup/heading_verify_dialog.h"

namespace orb::editor {

// The on_apply of a tag's verification window: each correction rewrites the heading with its
// identity in place (keeping the identity); corrections for headings no longer in the list are
// skipped. The list box is redrawn once.
void apply_heading_corrections(EditorContext& ctx, const QString& tag,
                               const std::vector<HeadingCorrection>& corrections);

// The on_move of a verification window over the source tag's list: each heading still there moves,
// re-tagged and with a new identity, to the end of its target's list; a target without a list in
// the editor (610, 611, 630) leaves it where it is.
void _handle_6xx_moves(EditorContext& ctx, const QString& source_tag, const std::vector<HeadingMove>& moves);

// The descriptor lookup's "Wstaw bezpośrednio": a, x and 001 into the 650 form, then "Dodaj".
void _650_add_from_dict(EditorContext& ctx, const LookupResult& d);

}  // namespace orb::editor
