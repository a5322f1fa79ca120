// Where a dialog's controls go on the qt display: dialog units turned into
// pixels from the dialog font's metrics, the template's bottom-left origin
// turned into Qt's top-left one, and controls too small for a Linux font or
// a Qt indicator grown to what their style needs.
//
// A horizontal dialog unit is a quarter of the font's average character
// width, a vertical one an eighth of its height, as the window system the
// templates were drawn for measures them. The template's size is the size of
// the dialog's inside; the desktop adds its own title bar and border.
//
// Fonts differ: the family that fontconfig finds for "8.Helv" (Nimbus Sans,
// DejaVu Sans, Liberation Sans, ...) and the style's least sizes may need
// more than the template gives. One rule covers them all: both units are
// scaled by the same factor, the smallest one at which every control grown
// to its needs still keeps clear of the others (unless their templates
// overlap), inside the dialog, and whole. Slider scales that do not fit show
// every other text, or fewer (shown_scale_texts).
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

namespace qtd {

struct DialogUnits {
    double x = 1.5;   // pixels per horizontal dialog unit
    double y = 1.625; // pixels per vertical dialog unit
};

// The font a presentation font like "8.Helv" names, or the nearest one this
// system has ("Helv" is Helvetica; fontconfig or Qt picks a sans face such as
// DejaVu Sans when there is none). Null or unreadable: the default font.
QFont dialog_font(const char* presentation_font);
DialogUnits dialog_units(const QFont& font);

// The dialog's inside, cx by cy dialog units, in pixels.
QSize dialog_pixel_size(const DialogUnits& u, long cx, long cy);
// A control's rectangle in pixels in a dialog whose inside is dialog_height
// pixels high; x, y give the control's bottom-left corner in dialog units.
QRect control_pixel_rect(const DialogUnits& u, int dialog_height, long x, long y, long cx, long cy);

// How a control that is too small grows.
enum class Growth {
    around_centre,   // both directions, keeping the centre
    from_left,       // the left edge stays (left-aligned text)
    from_right,      // the right edge stays (right-aligned text)
};
// r grown to at least minimum in both directions; heights always grow around
// the centre, widths as growth says.
QRect grow_to(const QRect& r, QSize minimum, Growth growth = Growth::around_centre);

// ---- fitting the layout to the font ---------------------------------------------------

// Both units times scale: the template's proportions stay.
DialogUnits scaled_units(const DialogUnits& u, double scale);

// A control (or a group box's title) where the layout put it.
struct PlacedControl {
    QRect rect;              // pixels, Qt's origin at the top left of the dialog's inside
    QRect template_rect;     // dialog units as the template gives them (origin bottom-left)
    bool solid = true;       // shows text or takes input: keeps clear of the other solid ones
    bool whole = true;       // what it shows fits in rect
};
// How many of the layout rules the placed controls break in a dialog whose
// inside is inside pixels and template_size dialog units: a solid control
// overlaps another solid one although their templates do not overlap; a
// control the template puts inside the dialog leaves it (or one it puts
// wholly outside comes in); a control is not whole.
int layout_faults(const std::vector<PlacedControl>& placed, QSize inside, QSize template_size);

// The smallest scale from 1 up to most (in steps of 1/128) at which faults
// gives 0; when none does, the one with the fewest faults.
double fitting_scale(const std::function<int(double scale)>& faults, double most = 3.0);

// The template rectangle in dialog units that stands for a group box's
// title: the box's top eight units (one line of the dialog font).
QRect title_template_rect(long x, long y, long cx, long cy);

// ---- slider scales --------------------------------------------------------------------

// One text of a slider's scale: the centre of its tick and its width, pixels.
struct ScaleText {
    int centre = 0;
    int width = 0;
};
// The left edge of a text centred on its tick but kept inside a control
// control_width pixels wide.
int scale_text_left(const ScaleText& t, int control_width);
// The indices (in the order given, which is the scale's) of the texts shown:
// every step-th one from the first, with the smallest step at which no two
// shown texts come closer than gap pixels. Steps that also show the last
// text are preferred, so that both ends of the scale are labelled.
std::vector<int> shown_scale_texts(const std::vector<ScaleText>& texts, int control_width, int gap);

// ---- what tests look at ---------------------------------------------------------------

class DialogWindow;
// The units the dialog was laid out with: the font's, scaled to fit.
DialogUnits dialog_layout_units(const DialogWindow* d);
// The units of the dialog's font alone, before any scaling.
DialogUnits dialog_font_units(const DialogWindow* d);

// A slider's scale as drawn: the texts shown with their rectangles, and the
// ticks, in the slider widget's coordinates.
struct SliderScale {
    std::vector<QString> texts;
    std::vector<QRect> text_rects;
    std::vector<int> ticks;        // every tick of non-zero size, whether labelled or not,
    std::vector<int> tick_x;       // where it is drawn
    std::vector<int> tick_size;    // and how long
    int text_count = 0;            // the texts the model holds, shown or not
};
// Empty for a control that is no slider.
SliderScale dialog_slider_scale(const DialogWindow* d, int index);

}  // namespace qtd
