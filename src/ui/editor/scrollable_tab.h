#pragma once
// A notebook tab that scrolls vertically when its content is taller than the window. The content
// goes into body(); it always takes the tab's full width and never scrolls sideways.
#include <QFrame>

class QScrollArea;
class QScrollBar;

namespace orb::editor {

class ScrollableTab : public QFrame {
    Q_OBJECT

  public:
    // Wheel notches report this delta; smaller deltas (high-resolution touch pads) scroll nothing.
    static constexpr int WHEEL_NOTCH = 120;
    // Window systems that report the wheel as buttons 4 and 5 scroll this many units per click.
    static constexpr int BUTTON_SCROLL_UNITS = 3;

    explicit ScrollableTab(QWidget* parent = nullptr, int padding = 0);
    ~ScrollableTab() override;

    // The inner area that callers fill with the tab's content.
    QWidget* body() const { return body_; }
    // The canvas's vertical scroll bar; one unit is its single step.
    QScrollBar* scroll_bar() const;
    int unit() const;

    // Scrolls by the integer part of -delta / 120 units (positive deltas scroll up).
    void _on_mousewheel(int delta);
    // Buttons 4 (up) and 5 (down) of window systems without wheel deltas.
    void _on_linux_scroll(int button);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void _on_frame_configure();
    void _on_canvas_configure();
    void _bind_mousewheel();
    void _unbind_mousewheel();
    void scroll_units(int units);

    QScrollArea* canvas_ = nullptr;
    QWidget* body_ = nullptr;
    bool wheel_bound_ = false;
};

}  // namespace orb::editor
