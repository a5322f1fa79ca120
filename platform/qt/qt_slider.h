// The slider control of the qt display's dialogs: a horizontal shaft with the
// arm, arrow buttons at one end when the style asks for them, and the primary
// scale above the shaft: ticks of the lengths the program set and texts
// centred on their ticks. Scale texts that would touch are thinned out
// (shown_scale_texts in qt_dialog_layout.h); the ticks all stay.
//
// The control shows the model (show_model); the dialog listens to slider()'s
// valueChanged for the user's moves.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

#include "platform/qt/qt_dialog_layout.h"

class QSlider;
class QToolButton;
struct Control;

namespace qtd {

class SliderControl final : public QWidget {
public:
    SliderControl(const Control& c, QWidget* parent);

    QSlider* slider() const { return slider_; }

    // True when the scale changed (and with it, perhaps, what the control needs).
    bool show_model(const Control& c);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override { return minimumSizeHint(); }

    // The scale as drawn (for tests).
    SliderScale scale() const;

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    struct ShownText {
        QString text;
        QRect rect;
    };
    // The scale texts that are shown and where: each centred on its tick but
    // kept inside the control, at least a space apart. When all of them would
    // touch, every other one shows, or fewer; the ticks all stay.
    std::vector<ShownText> shown_texts() const;

    int shaft_height() const;
    int max_tick() const;
    int scale_height() const;
    // The centre of the arm at increment tick, in this widget's coordinates.
    int tick_x(int tick) const;
    void layout_parts();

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

}  // namespace qtd
