#include "ui/editor/editor_parts.h"

namespace orb::editor {

void _sync_record_tracked_subfields(EditorContext&) {}

QList<TrackedRow> _tracked_rows(EditorContext&) { return {}; }

QList<TrackedRow> _get_missing_tracked_subfields(EditorContext&) { return {}; }

QList<TrackedRow> _get_missing_required_subfields(EditorContext&) { return {}; }

void _refresh_preview(EditorContext&) {}

}  // namespace orb::editor
