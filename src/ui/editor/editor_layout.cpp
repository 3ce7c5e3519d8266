#include "ui/editor/editor_parts.h"

namespace orb::editor {

void build_ui(EditorContext&) {}

void connect_handlers(EditorContext&) {}

}  // namespace orb::editor
