// Dialog units, the template's origin and the growth of small controls (see
// qt_dialog_layout.h).
#include "platform/qt/qt_dialog_layout.h"

#include <QFontMetricsF>
#include <QStringList>

#include <algorithm>
#include <climits>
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

// Halves round away from zero, on both sides of it: 1.5 gives 2 and -1.5 gives -2.
long rounded(double v) { return std::lround(v); }

}  // namespace

QFont dialog_font(const char* presentation_font) {
    QFont font;
    if (!presentation_font) return font;
    // "<points>.<face>"
    char* end = nullptr;
    const long points = std::strtol(presentation_font, &end, 10);
    // strtol must have read digits and stopped right at the dot: "8.Helv" passes, while "Helv",
    // "8", "0.Helv" and "100.Helv" all give the default font. A number too large for long comes
    // back as LONG_MAX and fails the upper limit.
    if (end == presentation_font || *end != '.' || points <= 0 || points > 72) return font;
    const char* face = end + 1;
    QStringList families;
    for (const auto& f : kFaces) {
        if (std::strcmp(f.face, face) != 0) continue;
        for (const char* family : f.families) families << QString::fromLatin1(family);
    }
    // A face that is not in the table is asked for by its own name first. The comparison above is
    // exact, so a different case counts as another face.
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
    // A metric that is not positive leaves the default of DialogUnits in place, so no unit becomes
    // zero here. An average of 6 and a height of 13 give 1.5 and 1.625.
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
    // With u.x = 1.5, a control at x = 1, cx = 1 runs from 2 to 3 and its neighbour at x = 2
    // starts at 3. Rounding the width by itself would give 2 and overlap the neighbour by a pixel.
    const long right = rounded((x + cx) * u.x);
    const long bottom = rounded(y * u.y);
    const long top = rounded((y + cy) * u.y);
    // The vertical axis flips here. In a dialog 100 pixels high with u.y = 1.625, y = 8 and cy = 8
    // give bottom 13 and top 26, so the rectangle starts at 74 and is 13 high.
    return QRect(static_cast<int>(left), static_cast<int>(dialog_height - top), static_cast<int>(right - left),
                 static_cast<int>(top - bottom));
}

QRect grow_to(const QRect& r, QSize minimum, Growth growth) {
    QRect out = r;
    if (out.width() < minimum.width()) {
        const int extra = minimum.width() - out.width();
        switch (growth) {
        // setLeft keeps the right edge, and setWidth below then moves it. Growing from 10 to 15
        // pixels moves the left edge by 2 and the right one by 3.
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

DialogUnits scaled_units(const DialogUnits& u, double scale) {
    DialogUnits out;
    out.x = u.x * scale;
    out.y = u.y * scale;
    return out;
}

int layout_faults(const std::vector<PlacedControl>& placed, QSize inside, QSize template_size) {
    int faults = 0;
    const QRect dialog(QPoint(0, 0), inside);
    const QRect dialog_in_units(QPoint(0, 0), template_size);
    for (const PlacedControl& p : placed) {
        if (!p.whole) ++faults;
        // One control can add several faults: here, for not being whole, and once for each pair
        // below. A template that crosses the dialog's edge is held to neither position rule.
        if (dialog_in_units.contains(p.template_rect)) {
            if (!dialog.contains(p.rect)) ++faults;
        } else if (!dialog_in_units.intersects(p.template_rect)) {
            if (dialog.intersects(p.rect)) ++faults;
        }
    }
    for (size_t i = 0; i < placed.size(); ++i) {
        const PlacedControl& a = placed[i];
        if (!a.solid) continue;
        // Starting after i counts each pair once.
        for (size_t j = i + 1; j < placed.size(); ++j) {
            const PlacedControl& b = placed[j];
            if (!b.solid || a.template_rect.intersects(b.template_rect)) continue;
            if (a.rect.intersects(b.rect)) ++faults;
        }
    }
    return faults;
}

double fitting_scale(const std::function<int(double scale)>& faults, double most) {
    double best = 1.0;
    int fewest = INT_MAX;
    for (int step = 0;; ++step) {
        const double scale = 1.0 + step / 128.0;
        // The tolerance still admits a step that most misses by a rounding error. With most below
        // 1, faults is never called and the result is 1.0.
        if (scale > most + 1e-9) break;
        const int f = faults(scale);
        if (f == 0) return scale;
        // Strictly fewer, so that among equal counts the smallest scale wins.
        if (f < fewest) {
            fewest = f;
            best = scale;
        }
    }
    return best;
}

QRect title_template_rect(long x, long y, long cx, long cy) {
    // A box lower than eight units is all title. Since y counts upwards, y = 10 and cy = 40 give a
    // title from 42 to 50.
    const long line = std::min(8L, cy);
    return QRect(static_cast<int>(x), static_cast<int>(y + cy - line), static_cast<int>(cx), static_cast<int>(line));
}

int scale_text_left(const ScaleText& t, int control_width) {
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow; a text wider than the control starts at 0.
    return std::clamp(t.centre - t.width / 2, 0, std::max(0, control_width - t.width));
}

std::vector<int> shown_scale_texts(const std::vector<ScaleText>& texts, int control_width, int gap) {
    const int n = static_cast<int>(texts.size());
    if (n == 0) return {};
    const auto every = [n](int step) {
        std::vector<int> shown;
        for (int i = 0; i < n; i += step) shown.push_back(i);
        return shown;
    };
    // No two shown texts closer than gap, whatever their order.
    const auto apart = [&](const std::vector<int>& shown) {
        // All pairs are compared, not just neighbours, because the centres may run in either
        // direction and clamping at the control's edges can push texts together.
        for (size_t a = 0; a < shown.size(); ++a) {
            const int a_left = scale_text_left(texts[shown[a]], control_width);
            const int a_right = a_left + texts[shown[a]].width;
            for (size_t b = a + 1; b < shown.size(); ++b) {
                const int b_left = scale_text_left(texts[shown[b]], control_width);
                const int b_right = b_left + texts[shown[b]].width;
                // For separate texts one difference is the space between them and the other is
                // negative; for overlapping ones both are negative. Texts at 0 to 20 and 25 to 45
                // are 5 apart.
                if (std::max(b_left - a_right, a_left - b_right) < gap) return false;
            }
        }
        return true;
    };
    int any = n;    // the smallest step that fits (n: the first text alone, which always does)
    int ends = 0;   // the smallest one that fits and shows the last text too
    for (int step = 1; step < n; ++step) {
        if (!apart(every(step))) continue;
        any = std::min(any, step);
        // The last index is a multiple of the step, so the last text shows. Steps only rise, so
        // the first hit is the smallest, and any is already set by then.
        if ((n - 1) % step == 0) {
            ends = step;
            break;
        }
    }
    if (n == 1) ends = 1;
    // Both ends labelled, unless that shows less than half of what fits.
    if (ends && 2 * static_cast<int>(every(ends).size()) >= static_cast<int>(every(any).size()))
        return every(ends);
    // If twelve texts fit from step 2 on, only step 11 reaches the last one; it shows 2 texts
    // against 6, so step 2 is used.
    return every(any);
}

}  // namespace qtd
