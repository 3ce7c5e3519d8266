#include "ui/editor/scrollable_tab.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace orb::editor {

namespace {

// Scrolling one unit moves a tenth of the visible height, as a canvas does by default.
constexpr int UNITS_PER_VIEW = 10;

}  // namespace

ScrollableTab::ScrollableTab(QWidget* parent, int padding) : QFrame(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    canvas_ = new QScrollArea(this);
    canvas_->setObjectName(QStringLiteral("scrollable_tab_canvas"));
    canvas_->setFrameShape(QFrame::NoFrame);
    canvas_->setFocusPolicy(Qt::NoFocus);
    canvas_->setWidgetResizable(false);
    canvas_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    canvas_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    canvas_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(canvas_);

    // A plain widget, not a frame: a frame would recompute its margins from its border and
    // lose the padding.
    body_ = new QWidget;
    body_->setObjectName(QStringLiteral("scrollable_tab_body"));
    body_->setContentsMargins(padding, padding, padding, padding);
    canvas_->setWidget(body_);

    body_->installEventFilter(this);
    canvas_->viewport()->installEventFilter(this);
}

ScrollableTab::~ScrollableTab() { _unbind_mousewheel(); }

QScrollBar* ScrollableTab::scroll_bar() const { return canvas_->verticalScrollBar(); }

int ScrollableTab::unit() const { return scroll_bar()->singleStep(); }

void ScrollableTab::_on_frame_configure() {
    // The scrollable height follows the content: the body is as tall as its content asks for the
    // width it has, and the scroll range is what of it does not fit.
    const int width = canvas_->viewport()->width();
    int height = body_->hasHeightForWidth() ? body_->heightForWidth(width) : body_->sizeHint().height();
    height = std::max({height, body_->minimumSizeHint().height(), 0});
    if (body_->size() != QSize(width, height)) body_->resize(width, height);
}

void ScrollableTab::_on_canvas_configure() {
    scroll_bar()->setSingleStep(std::max(1, canvas_->viewport()->height() / UNITS_PER_VIEW));
    _on_frame_configure();
}

void ScrollableTab::scroll_units(int units) {
    if (units == 0) return;
    QScrollBar* bar = scroll_bar();
    bar->setValue(bar->value() + units * bar->singleStep());
}

void ScrollableTab::_on_mousewheel(int delta) { scroll_units(-delta / WHEEL_NOTCH); }

void ScrollableTab::_on_linux_scroll(int button) {
    if (button == 4) scroll_units(-BUTTON_SCROLL_UNITS);
    if (button == 5) scroll_units(BUTTON_SCROLL_UNITS);
}

void ScrollableTab::_bind_mousewheel() {
    if (wheel_bound_) return;
    qApp->installEventFilter(this);
    wheel_bound_ = true;
}

void ScrollableTab::_unbind_mousewheel() {
    if (!wheel_bound_) return;
    qApp->removeEventFilter(this);
    wheel_bound_ = false;
}

bool ScrollableTab::eventFilter(QObject* watched, QEvent* event) {
    if (watched == body_) {
        switch (event->type()) {
            case QEvent::Enter:
                _bind_mousewheel();
                break;
            case QEvent::Leave:
            case QEvent::Hide:
                _unbind_mousewheel();
                break;
            case QEvent::LayoutRequest:
                _on_frame_configure();
                break;
            default:
                break;
        }
    } else if (watched == canvas_->viewport() && event->type() == QEvent::Resize) {
        _on_canvas_configure();
    }
    // While the pointer is over the content, every wheel turn scrolls the tab, whichever control
    // lies under the pointer: a form is scrolled, not its choice lists changed by accident.
    if (wheel_bound_ && event->type() == QEvent::Wheel && isVisible()) {
        _on_mousewheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

}  // namespace orb::editor
