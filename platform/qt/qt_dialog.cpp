// Dialogs on the qt display: a real Qt window per dialog, built from its
// template and its control model, with every control where the template puts
// it, and kept in step with the model both ways.
//
// The model is the truth. What the user does goes to the core (typing,
// clicks, slider moves, Enter, Esc, the close button) and the core's changes
// come back through control_changed; check boxes and radio buttons show the
// model's check after every click, whatever Qt did to them on its own. The
// window never closes itself: it goes when the program dismissed the dialog.
#include <QCheckBox>
#include <QCloseEvent>
#include <QColor>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/qt/qt_dialog_layout.h"
#include "platform/qt/qt_internal.h"

namespace qtd {

namespace {

// A slider as the templates know it: a horizontal shaft with the arm, arrow
// buttons at one end, and the primary scale above the shaft: ticks of the
// lengths the program set and texts centred on their ticks.
class SliderControl final : public QWidget {
public:
    SliderControl(const Control& c, QWidget* parent) : QWidget(parent) {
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

    QSlider* slider() const { return slider_; }

    void show_model(const Control& c) {
        texts_ = c.scale_text;
        ticks_ = c.tick_size;
        const QSignalBlocker block(slider_);
        slider_->setValue(std::clamp(c.arm, 0, increments_ - 1));
        layout_parts();
        update();
    }

    QSize minimumSizeHint() const override {
        const int shaft = shaft_height();
        const int buttons = down_ ? 2 * shaft : 0;
        return QSize(buttons + 40, scale_height() + shaft);
    }
    QSize sizeHint() const override { return minimumSizeHint(); }

protected:
    void resizeEvent(QResizeEvent*) override { layout_parts(); }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        const QFontMetrics fm = fontMetrics();
        const int shaft_top = slider_->geometry().top();
        for (const auto& [tick, size] : ticks_) {
            if (size <= 0) continue;
            const int x = tick_x(tick);
            p.drawLine(x, shaft_top - 1, x, shaft_top - size);
        }
        const int text_bottom = shaft_top - max_tick();
        for (const auto& [tick, text] : texts_) {
            const QString t = from_text(text.c_str());
            const int w = fm.horizontalAdvance(t);
            // Centred on the tick, but kept inside the control.
            const int x = std::clamp(tick_x(tick) - w / 2, 0, std::max(0, width() - w));
            p.drawText(QRect(x, text_bottom - fm.height(), w, fm.height()), Qt::AlignCenter, t);
        }
    }

private:
    int shaft_height() const { return slider_->sizeHint().height(); }
    int max_tick() const {
        int m = 0;
        for (const auto& [tick, size] : ticks_) m = std::max(m, std::min(size, 16));
        return m;
    }
    int scale_height() const { return (texts_.empty() ? 0 : fontMetrics().height()) + max_tick() + 1; }

    // The centre of the arm at increment tick, in this widget's coordinates.
    int tick_x(int tick) const {
        QStyleOptionSlider opt;
        opt.initFrom(slider_);
        opt.orientation = Qt::Horizontal;
        opt.minimum = 0;
        opt.maximum = increments_ - 1;
        const int arm = slider_->style()->pixelMetric(QStyle::PM_SliderLength, &opt, slider_);
        const int span = std::max(0, slider_->width() - arm);
        return slider_->x() + arm / 2 + QStyle::sliderPositionFromValue(0, increments_ - 1, tick, span);
    }

    void layout_parts() {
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

    QSlider* slider_ = nullptr;
    QToolButton* down_ = nullptr;
    QToolButton* up_ = nullptr;
    bool buttons_left_ = true;
    bool bottom_ = false;
    bool top_ = false;
    int increments_ = 1;
    std::map<int, std::string> texts_;
    std::map<int, int> ticks_;
};

// Room that an indicator (check box, radio button) and the gap after it take.
int indicator_width(const QWidget* w, bool radio) {
    QStyleOptionButton opt;
    opt.initFrom(w);
    const QStyle* s = w->style();
    const int indicator = s->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth,
                                         &opt, w);
    const int spacing = s->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing : QStyle::PM_CheckBoxLabelSpacing,
                                       &opt, w);
    return indicator + spacing;
}

// Whether the widget (or the part that takes its focus) can have the focus.
bool focusable(const QWidget* w) {
    const QWidget* f = w->focusProxy() ? w->focusProxy() : w;
    return f->focusPolicy() != Qt::NoFocus;
}

Qt::Alignment text_alignment(ULONG style) {
    Qt::Alignment a = Qt::AlignLeft;
    if (style & DT_CENTER) a = Qt::AlignHCenter;
    if (style & DT_RIGHT) a = Qt::AlignRight;
    if (style & DT_VCENTER)
        a |= Qt::AlignVCenter;
    else if (style & DT_BOTTOM)
        a |= Qt::AlignBottom;
    else
        a |= Qt::AlignTop;
    return a;
}

}  // namespace

class DialogWindow final : public QDialog {
public:
    DialogWindow(const DialogInfo& info, QWidget* parent)
        : QDialog(parent), dialog_(info.dialog), model_(info.model) {
        const DialogTemplate& t = *info.dialog_template;
        Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
        if (t.frame_flags & FCF_TITLEBAR) flags |= Qt::WindowTitleHint;
        if (t.frame_flags & FCF_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        setWindowFlags(flags);
        setWindowTitle(from_text(t.title));
        setSizeGripEnabled(false);
        setContextMenuPolicy(Qt::PreventContextMenu);

        setFont(dialog_font(t.font));
        units_ = dialog_units(font());
        const QSize inside = dialog_pixel_size(units_, t.cx, t.cy);
        setFixedSize(inside);
        build(inside.height());
    }

    HWND handle() const { return dialog_; }
    QWidget* control_widget(int index) const {
        return index >= 0 && static_cast<size_t>(index) < widgets_.size() ? widgets_[index] : nullptr;
    }
    const DialogUnits& units() const { return units_; }

    // Shows what the model holds for control index.
    void show_control(int index) {
        if (!model_ || index < 0 || static_cast<size_t>(index) >= widgets_.size()) return;
        const Control& c = model_->controls[index];
        QWidget* w = widgets_[index];
        if (!w) return;
        syncing_ = true;
        switch (c.kind) {
        case ControlKind::entry_field: {
            auto* e = static_cast<QLineEdit*>(w);
            const QString text = from_text(c.text.c_str());
            if (e->text() != text) e->setText(text);
            break;
        }
        case ControlKind::check_box:
        case ControlKind::radio_button: {
            auto* b = static_cast<QAbstractButton*>(w);
            if (b->isChecked() != c.checked) b->setChecked(c.checked);
            if (!box_only_[index]) b->setText(mnemonic_text(c.text));
            break;
        }
        case ControlKind::push_button:
            static_cast<QPushButton*>(w)->setText(mnemonic_text(c.text));
            break;
        case ControlKind::static_text: {
            auto* l = static_cast<QLabel*>(w);
            const bool mnemonic = (c.style & DT_MNEMONIC) != 0 && l->buddy();
            l->setText(mnemonic ? mnemonic_text(c.text) : from_text(c.text.c_str()));
            break;
        }
        case ControlKind::group_box:
            static_cast<QGroupBox*>(w)->setTitle(mnemonic_text(c.text, false));
            break;
        case ControlKind::slider:
            static_cast<SliderControl*>(w)->show_model(c);
            // Scale texts and ticks come after the dialog was built, and may
            // need more room than the template gives.
            if (placed_) place(index, c, height());
            break;
        default:
            break;
        }
        syncing_ = false;
    }

    bool focus_control(HWND hwnd) {
        if (!model_) return false;
        for (size_t i = 0; i < model_->controls.size(); ++i) {
            if (model_->controls[i].hwnd != hwnd) continue;
            if (widgets_[i] && focusable(widgets_[i])) widgets_[i]->setFocus(Qt::OtherFocusReason);
            return true;
        }
        return false;
    }

    void show_checks() {
        if (!model_) return;
        for (size_t i = 0; i < model_->controls.size(); ++i) {
            const ControlKind k = model_->controls[i].kind;
            if (k == ControlKind::check_box || k == ControlKind::radio_button) show_control(static_cast<int>(i));
        }
    }

    void detach() {
        released_ = true;
        model_ = nullptr;
    }

    // Qt's own ways of ending a dialog do nothing: the program ends it.
    void done(int) override {}
    void accept() override {}
    void reject() override {}

protected:
    void keyPressEvent(QKeyEvent* e) override {
        USHORT vk = 0;
        if (e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier) {
            if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) vk = VK_ENTER;
            if (e->key() == Qt::Key_Escape) vk = VK_ESC;
        }
        if (!vk) {
            QWidget::keyPressEvent(e);
            return;
        }
        e->accept();
        if (released_) return;
        // Enter presses the push button that has the focus, else the default one.
        if (vk == VK_ENTER) {
            for (size_t i = 0; i < widgets_.size(); ++i) {
                if (widgets_[i] && widgets_[i]->hasFocus() && qobject_cast<QPushButton*>(widgets_[i])) {
                    clicked(static_cast<int>(i));
                    return;
                }
            }
        }
        HandlerScope scope;
        platform_dialog_key(dialog_, vk);
    }

    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        if (released_) return;
        HandlerScope scope;
        platform_dialog_close_request(dialog_);
    }

private:
    void build(int inside_height) {
        const auto& controls = model_->controls;
        widgets_.assign(controls.size(), nullptr);
        box_only_.assign(controls.size(), false);
        for (size_t i = 0; i < controls.size(); ++i) widgets_[i] = make_control(static_cast<int>(i), controls[i]);
        // A label's mnemonic moves the focus to the control after it.
        for (size_t i = 0; i < controls.size(); ++i) {
            if (controls[i].kind != ControlKind::static_text || !(controls[i].style & DT_MNEMONIC)) continue;
            for (size_t j = i + 1; j < controls.size(); ++j) {
                if (!widgets_[j] || !focusable(widgets_[j])) continue;
                QWidget* target = widgets_[j]->focusProxy() ? widgets_[j]->focusProxy() : widgets_[j];
                static_cast<QLabel*>(widgets_[i])->setBuddy(target);
                break;
            }
        }
        for (size_t i = 0; i < controls.size(); ++i) {
            show_control(static_cast<int>(i));
            place(static_cast<int>(i), controls[i], inside_height);
        }
        placed_ = true;
        // Boxes and frames lie under the controls they surround.
        for (size_t i = 0; i < controls.size(); ++i) {
            const ControlKind k = controls[i].kind;
            if (widgets_[i] && (k == ControlKind::group_box || k == ControlKind::frame)) widgets_[i]->lower();
        }
    }

    QWidget* make_control(int index, const Control& c) {
        QWidget* w = nullptr;
        switch (c.kind) {
        case ControlKind::entry_field: {
            auto* e = new QLineEdit(this);
            Qt::Alignment a = Qt::AlignLeft;
            if (c.style & ES_CENTER) a = Qt::AlignHCenter;
            if (c.style & ES_RIGHT) a = Qt::AlignRight;
            e->setAlignment(a | Qt::AlignVCenter);
            e->setFrame((c.style & ES_MARGIN) != 0);
            e->setReadOnly((c.style & ES_READONLY) != 0);
            if (c.highlight_background >= 0) {
                const QColor back = QColor::fromRgb(static_cast<QRgb>(c.highlight_background));
                QPalette palette = e->palette();
                palette.setColor(QPalette::Highlight, back);
                // Selected text stays readable on whatever colour was asked for.
                palette.setColor(QPalette::HighlightedText, back.lightness() < 128 ? Qt::white : Qt::black);
                e->setPalette(palette);
            }
            QObject::connect(e, &QLineEdit::textEdited, this, [this, index](const QString& text) {
                if (syncing_ || released_) return;
                HandlerScope scope;
                platform_dialog_text_edited(dialog_, index, to_text(text).c_str());
            });
            w = e;
            break;
        }
        case ControlKind::check_box:
        case ControlKind::radio_button: {
            QAbstractButton* b = nullptr;
            if (c.kind == ControlKind::radio_button) {
                auto* r = new QRadioButton(this);
                // Groups are the model's, not Qt's.
                r->setAutoExclusive(false);
                b = r;
            } else {
                b = new QCheckBox(this);
            }
            QObject::connect(b, &QAbstractButton::clicked, this, [this, index] { clicked(index); });
            w = b;
            break;
        }
        case ControlKind::push_button: {
            auto* b = new QPushButton(this);
            // Enter is the dialog's to handle: it presses the focused button itself.
            b->setAutoDefault(false);
            b->setDefault(c.is_default);
            QObject::connect(b, &QPushButton::clicked, this, [this, index] { clicked(index); });
            w = b;
            break;
        }
        case ControlKind::static_text: {
            auto* l = new QLabel(this);
            l->setAlignment(text_alignment(c.style));
            l->setWordWrap((c.style & DT_WORDBREAK) != 0);
            l->setTextFormat(Qt::PlainText);
            w = l;
            break;
        }
        case ControlKind::group_box: {
            auto* g = new QGroupBox(this);
            g->setFocusPolicy(Qt::NoFocus);
            w = g;
            break;
        }
        case ControlKind::frame: {
            auto* f = new QFrame(this);
            const ULONG type = c.style & 0xFF;
            if (type == SS_FGNDRECT || type == SS_HALFTONERECT || type == SS_BKGNDRECT) {
                f->setAutoFillBackground(true);
                QPalette pal = f->palette();
                const QPalette::ColorRole role = type == SS_FGNDRECT   ? QPalette::WindowText
                                                 : type == SS_BKGNDRECT ? QPalette::Window
                                                                        : QPalette::Mid;
                pal.setColor(QPalette::Window, pal.color(role));
                f->setPalette(pal);
            } else if (c.cy <= 2) {
                f->setFrameShape(QFrame::HLine);
                f->setFrameShadow(QFrame::Sunken);
            } else if (c.cx <= 2) {
                f->setFrameShape(QFrame::VLine);
                f->setFrameShadow(QFrame::Sunken);
            } else {
                f->setFrameShape(QFrame::Box);
                f->setFrameShadow(QFrame::Plain);
            }
            w = f;
            break;
        }
        case ControlKind::icon: {
            auto* l = new QLabel(this);
            if (const IconResource* icon = platform_find_icon(model_->module, c.icon_id);
                icon && icon->pixels && icon->width > 0 && icon->height > 0) {
                QImage image(icon->width, icon->height, QImage::Format_ARGB32);
                for (int r = 0; r < icon->height; ++r)
                    std::memcpy(image.scanLine(r), icon->pixels + static_cast<size_t>(r) * icon->width,
                                static_cast<size_t>(icon->width) * 4);
                l->setPixmap(QPixmap::fromImage(image));
            }
            l->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
            w = l;
            break;
        }
        case ControlKind::slider: {
            auto* s = new SliderControl(c, this);
            QObject::connect(s->slider(), &QSlider::valueChanged, this, [this, index](int value) {
                if (syncing_ || released_) return;
                HandlerScope scope;
                platform_dialog_slider_moved(dialog_, index, value);
            });
            w = s;
            break;
        }
        case ControlKind::other:
            return nullptr;
        }
        const bool focusable = c.kind == ControlKind::entry_field || c.kind == ControlKind::check_box ||
                               c.kind == ControlKind::radio_button || c.kind == ControlKind::push_button ||
                               c.kind == ControlKind::slider;
        if (!focusable) {
            w->setFocusPolicy(Qt::NoFocus);
        } else {
            // A slider takes the focus in its shaft.
            QWidget* f = w->focusProxy() ? w->focusProxy() : w;
            f->setFocusPolicy((c.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
        }
        w->setEnabled((c.style & WS_DISABLED) == 0);
        w->setVisible((c.style & WS_VISIBLE) != 0);
        return w;
    }

    void place(int index, const Control& c, int inside_height) {
        QWidget* w = widgets_[index];
        if (!w) return;
        QRect r = control_pixel_rect(units_, inside_height, c.x, c.y, c.cx, c.cy);
        Growth growth = Growth::around_centre;
        QSize minimum = w->minimumSizeHint();
        switch (c.kind) {
        case ControlKind::check_box:
        case ControlKind::radio_button: {
            auto* b = static_cast<QAbstractButton*>(w);
            // A box whose text does not fit beside it shows the box alone (a
            // label next to it carries the text).
            const int needed = indicator_width(w, c.kind == ControlKind::radio_button) +
                               b->fontMetrics().horizontalAdvance(b->text());
            if (needed > r.width()) {
                box_only_[index] = true;
                b->setText(QString());
            }
            minimum = b->minimumSizeHint();
            if (box_only_[index]) minimum.setWidth(std::max(minimum.width(), indicator_width(w, false) / 2));
            break;
        }
        case ControlKind::static_text:
            // Text grows away from the edge it is aligned to.
            if (c.style & DT_RIGHT)
                growth = Growth::from_right;
            else if (!(c.style & DT_CENTER))
                growth = Growth::from_left;
            if (static_cast<QLabel*>(w)->wordWrap()) minimum.setWidth(0);
            break;
        case ControlKind::icon: {
            // An icon shows at its own size, its bottom-left corner where the
            // template puts the control's.
            const QPixmap pm = static_cast<QLabel*>(w)->pixmap();
            if (!pm.isNull()) r = QRect(r.left(), r.bottom() + 1 - pm.height(), pm.width(), pm.height());
            minimum = QSize(0, 0);
            break;
        }
        case ControlKind::group_box:
        case ControlKind::frame:
            minimum = QSize(0, 0);   // drawn as given, however thin
            break;
        default:
            break;
        }
        w->setGeometry(grow_to(r, minimum, growth));
    }

    void clicked(int index) {
        if (syncing_ || released_) return;
        {
            HandlerScope scope;
            platform_dialog_clicked(dialog_, index);
        }
        // Whatever Qt did to the box, it shows the model's check.
        if (!released_) show_checks();
    }

    HWND dialog_;
    ControlModel* model_;
    DialogUnits units_;
    std::vector<QWidget*> widgets_;
    std::vector<bool> box_only_;
    bool syncing_ = false;
    bool released_ = false;
    bool placed_ = false;
};

// ---- what the display calls ---------------------------------------------------------

DialogWindow* make_dialog(const DialogInfo& info, QWidget* parent, QWidget* owner_client) {
    if (!info.dialog_template || !info.model) return nullptr;
    const DialogTemplate& t = *info.dialog_template;
    auto* d = new DialogWindow(info, parent);

    // The template places the dialog's bottom-left corner relative to the
    // owner's client, or to the screen when it asks to be aligned with it
    // (or has no owner on show).
    QScreen* screen = parent ? parent->screen() : nullptr;
    if (!screen) screen = d->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    QPoint origin(area.left(), area.bottom() + 1);
    if (owner_client && owner_client->isVisible() && !(t.style & FS_SCREENALIGN))
        origin = owner_client->mapToGlobal(QPoint(0, owner_client->height()));
    const DialogUnits& u = d->units();
    QPoint top_left(origin.x() + static_cast<int>(t.x * u.x),
                    origin.y() - static_cast<int>(t.y * u.y) - d->height());
    // Kept on the screen, so that no part of it is out of reach.
    top_left.setX(std::clamp(top_left.x(), area.left(), std::max(area.left(), area.right() + 1 - d->width())));
    top_left.setY(std::clamp(top_left.y(), area.top(), std::max(area.top(), area.bottom() + 1 - d->height())));
    d->move(top_left);

    d->setWindowModality(Qt::ApplicationModal);
    d->show();
    d->raise();
    d->activateWindow();
    return d;
}

void dialog_control_changed(DialogWindow* d, int index) { d->show_control(index); }

void dialog_set_title(DialogWindow* d, const char* text) { d->setWindowTitle(from_text(text)); }

bool dialog_focus_control(DialogWindow* d, HWND hwnd) { return d->focus_control(hwnd); }

void dialog_release(DialogWindow* d) {
    d->detach();
    close_modal(d);
}

QWidget* dialog_widget(DialogWindow* d) { return d; }

QWidget* dialog_control_widget(DialogWindow* d, int index) { return d->control_widget(index); }

}  // namespace qtd
