#include "ui/editor/editor_parts.h"

namespace orb::editor {

void init_form(EditorContext&, const QString&) {}

void load_record_into_form(EditorContext&) {}

void register_load_handlers(EditorContext&) {}

}  // namespace orb::editor
