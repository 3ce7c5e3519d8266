#pragma once
// Placement of top-level windows: the main window and every dialog are centred the same way.
class QWidget;

namespace orb {

// Centres the window on its screen, keeping its size. Pending geometry is applied first; a
// window not laid out yet (width or height of 1 or less) is centred by its requested size.
// A window larger than the screen is placed at the screen's left or top edge.
void center_window(QWidget* window);

}  // namespace orb
