#include "ui/editor/editor_parts.h"

namespace orb::editor {

void register_list_handlers(EditorContext&) {}

void redraw_all_lists(EditorContext&) {}

}  // namespace orb::editor
