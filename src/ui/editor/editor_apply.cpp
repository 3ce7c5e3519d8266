#include "ui/editor/editor_parts.h"

namespace orb::editor {

void _apply_to_record(EditorContext&) {}

void register_apply_handlers(EditorContext&) {}

}  // namespace orb::editor
