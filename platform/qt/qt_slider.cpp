// The dialogs' slider control (qt_slider.h): its parts laid out in the
// control, the scale painted above the shaft, and the scale as drawn for the
// tests.
#include "platform/qt/qt_slider.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolButton>

#include <algorithm>

#include "platform/qt/qt_internal.h"

namespace qtd {

SliderControl::SliderControl(const Control& c, QWidget* parent) : QWidget(parent) {
    increments_ = std::max(1, c.increments);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setRange(0, increments_ - 1);
    slider_->setSingleStep(1);
    slider_->setPageStep(std::max(1, increments_ / 10));
    slider_->setFocusPolicy(Qt::StrongFocus);
    const bool buttons_right = (c.style & SLS_BUTTONSRIGHT) != 0;
    const bool buttons = buttons_right || (c.style & SLS_BUTTONSLEFT) != 0;
    if (buttons) {
        buttons_left_ = !buttons_right;
        down_ = new QToolButton(this);
        up_ = new QToolButton(this);
        down_->setArrowType(Qt::LeftArrow);
        up_->setArrowType(Qt::RightArrow);
        for (QToolButton* b : {down_, up_}) {
            b->setAutoRepeat(true);
            b->setFocusPolicy(Qt::NoFocus);
        }
        QObject::connect(down_, &QToolButton::clicked, slider_,
                         [this] { slider_->triggerAction(QAbstractSlider::SliderSingleStepSub); });
        QObject::connect(up_, &QToolButton::clicked, slider_,
                         [this] { slider_->triggerAction(QAbstractSlider::SliderSingleStepAdd); });
    }
    bottom_ = (c.style & SLS_BOTTOM) != 0;
    top_ = (c.style & SLS_TOP) != 0;
    if (c.style & SLS_READONLY) {
        slider_->setEnabled(false);
        if (down_) down_->setEnabled(false);
        if (up_) up_->setEnabled(false);
    }
    setFocusProxy(slider_);
    show_model(c);
}

bool SliderControl::show_model(const Control& c) {
    const bool changed = texts_ != c.scale_text || ticks_ != c.tick_size;
    texts_ = c.scale_text;
    ticks_ = c.tick_size;
    const QSignalBlocker block(slider_);
    slider_->setValue(std::clamp(c.arm, 0, increments_ - 1));
    layout_parts();
    update();
    return changed;
}

QSize SliderControl::minimumSizeHint() const {
    const int shaft = shaft_height();
    const int buttons = down_ ? 2 * shaft : 0;
    return QSize(buttons + 40, scale_height() + shaft);
}

void SliderControl::resizeEvent(QResizeEvent*) { layout_parts(); }

void SliderControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    const int shaft_top = slider_->geometry().top();
    for (const auto& [tick, size] : ticks_) {
        if (size <= 0) continue;
        const int x = tick_x(tick);
        p.drawLine(x, shaft_top - 1, x, shaft_top - size);
    }
    for (const ShownText& t : shown_texts()) p.drawText(t.rect, Qt::AlignCenter, t.text);
}

SliderScale SliderControl::scale() const {
    SliderScale out;
    for (const ShownText& t : shown_texts()) {
        out.texts.push_back(t.text);
        out.text_rects.push_back(t.rect);
    }
    for (const auto& [tick, size] : ticks_) {
        if (size <= 0) continue;
        out.ticks.push_back(tick);
        out.tick_x.push_back(tick_x(tick));
        out.tick_size.push_back(size);
    }
    out.text_count = static_cast<int>(texts_.size());
    return out;
}

std::vector<SliderControl::ShownText> SliderControl::shown_texts() const {
    const QFontMetrics fm = fontMetrics();
    const int text_bottom = slider_->geometry().top() - max_tick();
    std::vector<QString> strings;
    std::vector<ScaleText> spans;
    for (const auto& [tick, text] : texts_) {
        strings.push_back(from_text(text.c_str()));
        spans.push_back(ScaleText{tick_x(tick), fm.horizontalAdvance(strings.back())});
    }
    const int gap = std::max(2, fm.horizontalAdvance(QLatin1Char(' ')));
    std::vector<ShownText> out;
    for (const int i : shown_scale_texts(spans, width(), gap)) {
        out.push_back(ShownText{strings[i], QRect(scale_text_left(spans[i], width()), text_bottom - fm.height(),
                                                  spans[i].width, fm.height())});
    }
    return out;
}

int SliderControl::shaft_height() const { return slider_->sizeHint().height(); }

int SliderControl::max_tick() const {
    int m = 0;
    for (const auto& [tick, size] : ticks_) m = std::max(m, std::min(size, 16));
    return m;
}

int SliderControl::scale_height() const {
    return (texts_.empty() ? 0 : fontMetrics().height()) + max_tick() + 1;
}

int SliderControl::tick_x(int tick) const {
    QStyleOptionSlider opt;
    opt.initFrom(slider_);
    opt.orientation = Qt::Horizontal;
    opt.minimum = 0;
    opt.maximum = increments_ - 1;
    const int arm = slider_->style()->pixelMetric(QStyle::PM_SliderLength, &opt, slider_);
    const int span = std::max(0, slider_->width() - arm);
    return slider_->x() + arm / 2 + QStyle::sliderPositionFromValue(0, increments_ - 1, tick, span);
}

void SliderControl::layout_parts() {
    const int shaft = std::min(shaft_height(), height());
    const int scale = scale_height();
    // The shaft sits at the bottom, at the top, or in the middle of what
    // the scale leaves.
    int y = scale + std::max(0, (height() - scale - shaft) / 2);
    if (bottom_) y = height() - shaft;
    if (top_) y = std::min(scale, std::max(0, height() - shaft));
    int x = 0;
    int w = width();
    if (down_) {
        const int b = shaft;
        const int bx = buttons_left_ ? 0 : width() - 2 * b;
        down_->setGeometry(bx, y, b, shaft);
        up_->setGeometry(bx + b, y, b, shaft);
        w -= 2 * b + 2;
        if (buttons_left_) x = 2 * b + 2;
    }
    slider_->setGeometry(x, y, std::max(0, w), shaft);
}

}  // namespace qtd
