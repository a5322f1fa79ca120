// Dialog units, the template's origin and the growth of small controls (see
// qt_dialog_layout.h).
#include "platform/qt/qt_dialog_layout.h"

#include <QFontMetricsF>
#include <QStringList>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace qtd {

namespace {

// Face names of the presentation fonts and the Linux families nearest to
// them, best first. The last of each list is the one Debian installs with
// fonts-dejavu-core.
struct FaceFamilies {
    const char* face;
    const char* families[4];
};
constexpr FaceFamilies kFaces[] = {
    {"Helv", {"Helvetica", "Nimbus Sans", "Liberation Sans", "DejaVu Sans"}},
    {"Helvetica", {"Helvetica", "Nimbus Sans", "Liberation Sans", "DejaVu Sans"}},
    {"Tms Rmn", {"Times", "Nimbus Roman", "Liberation Serif", "DejaVu Serif"}},
    {"Times New Roman", {"Times", "Nimbus Roman", "Liberation Serif", "DejaVu Serif"}},
    {"Courier", {"Courier", "Nimbus Mono PS", "Liberation Mono", "DejaVu Sans Mono"}},
    {"System Monospaced", {"Courier", "Nimbus Mono PS", "Liberation Mono", "DejaVu Sans Mono"}},
    {"System Proportional", {"Helvetica", "Nimbus Sans", "Liberation Sans", "DejaVu Sans"}},
};

long rounded(double v) { return std::lround(v); }

}  // namespace

QFont dialog_font(const char* presentation_font) {
    QFont font;
    if (!presentation_font) return font;
    // "<points>.<face>"
    char* end = nullptr;
    const long points = std::strtol(presentation_font, &end, 10);
    if (end == presentation_font || *end != '.' || points <= 0 || points > 72) return font;
    const char* face = end + 1;
    QStringList families;
    for (const auto& f : kFaces) {
        if (std::strcmp(f.face, face) != 0) continue;
        for (const char* family : f.families) families << QString::fromLatin1(family);
    }
    if (families.isEmpty()) families << QString::fromLatin1(face) << QStringLiteral("DejaVu Sans");
    font.setFamilies(families);
    font.setPointSize(static_cast<int>(points));
    return font;
}

DialogUnits dialog_units(const QFont& font) {
    const QFontMetricsF fm(font);
    DialogUnits u;
    // The average width of the font's letters, as the window system that the
    // templates were made for measures it, when the font tells none.
    double average = fm.averageCharWidth();
    if (average <= 0) {
        average = fm.horizontalAdvance(QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")) / 52.0;
    }
    const double height = fm.height();
    if (average > 0) u.x = average / 4.0;
    if (height > 0) u.y = height / 8.0;
    return u;
}

QSize dialog_pixel_size(const DialogUnits& u, long cx, long cy) {
    return QSize(static_cast<int>(rounded(cx * u.x)), static_cast<int>(rounded(cy * u.y)));
}

QRect control_pixel_rect(const DialogUnits& u, int dialog_height, long x, long y, long cx, long cy) {
    // Edges are rounded, not sizes, so that controls which touch in dialog
    // units touch in pixels too.
    const long left = rounded(x * u.x);
    const long right = rounded((x + cx) * u.x);
    const long bottom = rounded(y * u.y);
    const long top = rounded((y + cy) * u.y);
    return QRect(static_cast<int>(left), static_cast<int>(dialog_height - top), static_cast<int>(right - left),
                 static_cast<int>(top - bottom));
}

QRect grow_to(const QRect& r, QSize minimum, Growth growth) {
    QRect out = r;
    if (out.width() < minimum.width()) {
        const int extra = minimum.width() - out.width();
        switch (growth) {
        case Growth::around_centre: out.setLeft(out.left() - extra / 2); break;
        case Growth::from_left: break;
        case Growth::from_right: out.setLeft(out.left() - extra); break;
        }
        out.setWidth(minimum.width());
    }
    if (out.height() < minimum.height()) {
        const int extra = minimum.height() - out.height();
        out.setTop(out.top() - extra / 2);
        out.setHeight(minimum.height());
    }
    return out;
}

}  // namespace qtd
