// Where a dialog's controls go on the qt display: dialog units turned into
// pixels from the dialog font's metrics, the template's bottom-left origin
// turned into Qt's top-left one, and controls too small for a Linux font or
// a Qt indicator grown to what their style needs.
//
// A horizontal dialog unit is a quarter of the font's average character
// width, a vertical one an eighth of its height, as the window system the
// templates were drawn for measures them. The template's size is the size of
// the dialog's inside; the desktop adds its own title bar and border.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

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

}  // namespace qtd
