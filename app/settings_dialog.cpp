// The settings dialog: shows the view, the iteration parameters and the 3-D
// and sphere settings in dialog 20 and, at OK, writes every one of them back
// into the state and sets up the projection. Cancel writes nothing.
//
// The values are shown through printf formats that round (six decimals for
// the view, one for the bailout), so reading the shown text back would move a
// deep zoom or a small bailout although the user touched nothing. The dialog
// therefore remembers the exact text it put into each field together with the
// value behind it: a field the user did not edit and whose text is still
// exactly that keeps its value. An edited field is read from its text, all of
// it, however long, even when the user typed back the very text shown.
#include "app/settings_dialog.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <map>
#include <string>
#include <vector>

#include "core/state.h"
#include "engine/formulas.h"
#include "engine/projection.h"
#include "resources/ids.h"
#include "resources/settings_dialog.h"

namespace {

// Numbers are shown and read with a point for the decimals whatever locale
// the desktop set for the process (Qt sets the user's): the texts of the
// dialog are the same everywhere. Only this thread is switched, briefly.
class ClassicNumbers {
public:
    ClassicNumbers() : previous_(c_locale() != locale_t{} ? uselocale(c_locale()) : locale_t{}) {}
    ~ClassicNumbers() {
        if (previous_ != locale_t{}) {
            uselocale(previous_);
        }
    }
    ClassicNumbers(const ClassicNumbers&) = delete;
    ClassicNumbers& operator=(const ClassicNumbers&) = delete;

private:
    static locale_t c_locale() {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
        return c;
    }
    locale_t previous_;
};

// printf into a string of whatever length the value needs ("%lf" of a large
// double runs to over 300 characters).
template <class T>
std::string format_text(const char* format, T value) {
    ClassicNumbers classic;
    char small[64];
    const int n = std::snprintf(small, sizeof small, format, value);
    if (n < 0) {
        return {};
    }
    if (static_cast<std::size_t>(n) < sizeof small) {
        return std::string(small, static_cast<std::size_t>(n));
    }
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, value);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

std::string format_real(const char* format, double value) { return format_text(format, value); }
// The "%ld" formats take a long; the state's integers are 32 bits.
std::string format_integer(const char* format, std::int32_t value) {
    return format_text(format, static_cast<long>(value));
}

// The whole text of a control. The buffer grows until the text fits; a text
// of more than a million characters is read as its first million.
constexpr std::size_t kFirstTextBuffer = 64;
constexpr std::size_t kMaxTextBuffer = std::size_t{1} << 20;

std::string query_text(HWND dialog, ULONG id) {
    std::vector<char> buffer(kFirstTextBuffer, '\0');
    for (;;) {
        const ULONG n = WinQueryDlgItemText(dialog, id, static_cast<LONG>(buffer.size()), buffer.data());
        const std::size_t count = std::min<std::size_t>(n, buffer.size() - 1);
        if (count + 1 < buffer.size() || buffer.size() >= kMaxTextBuffer) {
            return std::string(buffer.data(), count);
        }
        buffer.assign(buffer.size() * 2, '\0');
    }
}

// What the dialog put into each numeric field, per open dialog.
struct ShownField {
    std::string text;
    double real = 0.0;
    std::int32_t integer = 0;
};
using ShownFields = std::map<ULONG, ShownField>;
std::map<HWND, ShownFields> shown_by_dialog;

// Whether the user changed the field since the last call (the first call
// after the text was set forgets anything before).
bool user_edited(HWND dialog, ULONG id) {
    return LONGFROMMR(WinSendDlgItemMsg(dialog, id, EM_QUERYCHANGED, MPVOID, MPVOID)) != 0;
}

void show_real(HWND dialog, ULONG id, const std::string& text, double value) {
    WinSetDlgItemText(dialog, id, text.c_str());
    user_edited(dialog, id);
    ShownField& field = shown_by_dialog[dialog][id];
    field.text = text;
    field.real = value;
}

void show_integer(HWND dialog, ULONG id, const std::string& text, std::int32_t value) {
    WinSetDlgItemText(dialog, id, text.c_str());
    user_edited(dialog, id);
    ShownField& field = shown_by_dialog[dialog][id];
    field.text = text;
    field.integer = value;
}

// The field as shown, or null when the dialog never put a text into it.
const ShownField* shown_field(HWND dialog, ULONG id) {
    const auto fields = shown_by_dialog.find(dialog);
    if (fields == shown_by_dialog.end()) {
        return nullptr;
    }
    const auto field = fields->second.find(id);
    return field == fields->second.end() ? nullptr : &field->second;
}

// The field as shown when it is still untouched: not edited by the user and
// its text what the dialog put there. Null otherwise.
const ShownField* untouched_field(HWND dialog, ULONG id, const std::string& text) {
    const bool edited = user_edited(dialog, id);
    const ShownField* shown = shown_field(dialog, id);
    return !edited && shown != nullptr && shown->text == text ? shown : nullptr;
}

double read_real(HWND dialog, ULONG id) {
    const std::string text = query_text(dialog, id);
    if (const ShownField* shown = untouched_field(dialog, id, text)) {
        return shown->real;
    }
    return read_real_text(text);
}

std::int32_t read_integer(HWND dialog, ULONG id) {
    const std::string text = query_text(dialog, id);
    if (const ShownField* shown = untouched_field(dialog, id, text)) {
        return shown->integer;
    }
    return read_integer_text(text);
}

void set_check_state(HWND dialog, ULONG id, std::int32_t flag) {
    WinSendDlgItemMsg(dialog, id, BM_SETCHECK, MPFROMSHORT(static_cast<USHORT>(flag & 0xFFFF)), MPVOID);
}

std::int32_t query_check_state(HWND dialog, ULONG id) {
    return static_cast<std::int32_t>(LONGFROMMR(WinSendDlgItemMsg(dialog, id, BM_QUERYCHECK, MPVOID, MPVOID)));
}

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Toward zero; an angle that is not finite or beyond 32 bits counts as 0.
std::int32_t whole_degrees(double angle) {
    if (!(angle > -2147483649.0 && angle < 2147483648.0)) {
        return 0;
    }
    return static_cast<std::int32_t>(angle);
}

// The arm position of a slider as SLM_SETSLIDERINFO and SLM_QUERYSLIDERINFO
// address it: in increments.
MPARAM arm_in_increments() { return MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE); }

constexpr int kAngleOffset = 90;          // increment k is the angle k - 90
constexpr int kLabelledTickEvery = 10;
constexpr int kLabelledTickSize = 7;      // pixels
constexpr int kMinorTickSize = 4;

}  // namespace

double read_real_text(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && is_space(text[i])) {
        ++i;
    }
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    std::size_t digits = 0;
    while (i < text.size() && is_digit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) {
        return 0.0;
    }
    // An exponent counts only with at least one digit: "1e" is 1.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            ++j;
        }
        if (j < text.size() && is_digit(text[j])) {
            while (j < text.size() && is_digit(text[j])) {
                ++j;
            }
            i = j;
        }
    }
    // The decimal text alone goes to the library's correctly rounded
    // conversion, so hexadecimal and "inf" forms never reach it.
    const std::string number(text.substr(start, i - start));
    ClassicNumbers classic;
    return std::strtod(number.c_str(), nullptr);
}

std::int32_t read_integer_text(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && is_space(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Unsigned arithmetic wraps modulo 2^32, as the value must.
    std::uint32_t value = 0;
    while (i < text.size() && is_digit(text[i])) {
        value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
        ++i;
    }
    if (negative) {
        value = 0u - value;
    }
    return static_cast<std::int32_t>(value);
}

std::int32_t setup_angle_slider(HWND hwnd, ULONG id) {
    WinSetDlgItemText(hwnd, id, "0");
    for (int tick = 0; tick < kAngleIncrements; tick += kLabelledTickEvery) {
        char text[8];
        std::snprintf(text, sizeof text, "%d", tick - kAngleOffset);
        if (LONGFROMMR(WinSendDlgItemMsg(hwnd, id, SLM_SETSCALETEXT, MPFROMSHORT(static_cast<USHORT>(tick)),
                                         MPFROMP(text))) == 0) {
            return 0;
        }
        if (LONGFROMMR(WinSendDlgItemMsg(hwnd, id, SLM_SETTICKSIZE,
                                         MPFROM2SHORT(static_cast<USHORT>(tick), kLabelledTickSize),
                                         MPVOID)) == 0) {
            return 0;
        }
    }
    for (int tick = kLabelledTickEvery / 2; tick < kAngleIncrements; tick += kLabelledTickEvery) {
        if (LONGFROMMR(WinSendDlgItemMsg(hwnd, id, SLM_SETTICKSIZE,
                                         MPFROM2SHORT(static_cast<USHORT>(tick), kMinorTickSize), MPVOID)) == 0) {
            return 0;
        }
    }
    double angle = 0.0;
    if (id == IDC_ALPHA) {
        angle = state.alpha;
    } else if (id == IDC_BETA) {
        angle = state.beta;
    } else if (id == IDC_PHI) {
        angle = state.phi;
    }
    // A 16-bit position; the unsigned sum wraps where a signed one could not.
    const auto position = static_cast<USHORT>(static_cast<std::uint32_t>(whole_degrees(angle)) + kAngleOffset);
    WinSendDlgItemMsg(hwnd, id, SLM_SETSLIDERINFO, arm_in_increments(), MPFROMSHORT(position));
    return 1;
}

std::int32_t query_angle_slider(HWND hwnd, ULONG id) {
    return static_cast<std::int32_t>(
        LONGFROMMR(WinSendDlgItemMsg(hwnd, id, SLM_QUERYSLIDERINFO, arm_in_increments(), MPVOID)));
}

MRESULT params_group_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM) {
    if (msg == WM_INITDLG) {
        const double xl = state.xl, xr = state.xr, yb = state.yb, yt = state.yt;
        const double realdx = state.realdx, imagdy = state.imagdy, bailout = state.bailout;
        const std::int32_t maxiter = state.maxiter;
        const std::string xl_text = format_real("%lf", xl);
        const std::string xr_text = format_real("%lf", xr);
        const std::string yb_text = format_real("%lf", yb);
        const std::string yt_text = format_real("%lf", yt);
        const std::string maxiter_text = format_integer("%ld", maxiter);
        const std::string bailout_text = format_real("%3.1lf", bailout);
        const std::string realdx_text = format_real("%lf", realdx);
        const std::string imagdy_text = format_real("%lf", imagdy);

        const FormulaInfo& info = formula_info(state.formula);
        std::snprintf(state.fractal_name, sizeof state.fractal_name, "%s", info.name);

        WinSetDlgItemText(hwnd, IDC_FRACTAL_NAME, state.fractal_name);
        WinSetDlgItemText(hwnd, IDC_FORMULA_TEXT, info.formula_text);
        WinSetDlgItemText(hwnd, IDC_EXAMPLE_TEXT, info.example_text);
        show_real(hwnd, IDC_XL, xl_text, xl);
        show_real(hwnd, IDC_XR, xr_text, xr);
        show_real(hwnd, IDC_YB, yb_text, yb);
        show_real(hwnd, IDC_YT, yt_text, yt);
        show_real(hwnd, IDC_REALDX, realdx_text, realdx);
        show_real(hwnd, IDC_IMAGDY, imagdy_text, imagdy);
        show_integer(hwnd, IDC_MAXITER, maxiter_text, maxiter);
        show_real(hwnd, IDC_BAILOUT, bailout_text, bailout);
    } else if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == DID_OK) {
        state.xl = read_real(hwnd, IDC_XL);
        state.xr = read_real(hwnd, IDC_XR);
        state.yb = read_real(hwnd, IDC_YB);
        state.yt = read_real(hwnd, IDC_YT);
        state.x_span = state.xr - state.xl;
        state.y_span = state.yt - state.yb;
        state.realdx = read_real(hwnd, IDC_REALDX);
        state.imagdy = read_real(hwnd, IDC_IMAGDY);
        state.maxiter = read_integer(hwnd, IDC_MAXITER);
        state.bailout = read_real(hwnd, IDC_BAILOUT);
    }
    return 0;
}

MRESULT three_d_group_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM) {
    if (msg == WM_INITDLG) {
        const double ceiling = state.ceiling;
        const std::int32_t inside = state.inside;
        show_real(hwnd, IDC_CEILING, format_real("%4.1lf", ceiling), ceiling);
        show_integer(hwnd, IDC_INSIDE, format_integer("%3ld", inside), inside);
        set_check_state(hwnd, IDC_THREE_D, state.three_d);
        set_check_state(hwnd, IDC_USEPOTENTIAL, state.usepotential);
        if (state.autoscale != 0) {
            set_check_state(hwnd, IDC_AUTOSCALE_YES, 1);
            set_check_state(hwnd, IDC_AUTOSCALE_NO, 0);
        } else {
            set_check_state(hwnd, IDC_AUTOSCALE_YES, 0);
            set_check_state(hwnd, IDC_AUTOSCALE_NO, 1);
        }
        // A slider that refuses a setting is shown as far as it got.
        setup_angle_slider(hwnd, IDC_ALPHA);
        setup_angle_slider(hwnd, IDC_BETA);
        setup_angle_slider(hwnd, IDC_PHI);
    } else if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == DID_OK) {
        state.alpha = static_cast<double>(query_angle_slider(hwnd, IDC_ALPHA) - kAngleOffset);
        state.beta = static_cast<double>(query_angle_slider(hwnd, IDC_BETA) - kAngleOffset);
        state.phi = static_cast<double>(query_angle_slider(hwnd, IDC_PHI) - kAngleOffset);
        state.three_d = query_check_state(hwnd, IDC_THREE_D);
        state.usepotential = query_check_state(hwnd, IDC_USEPOTENTIAL);
        state.autoscale = query_check_state(hwnd, IDC_AUTOSCALE_YES);
        state.ceiling = read_real(hwnd, IDC_CEILING);
        state.inside = read_integer(hwnd, IDC_INSIDE);
    }
    return 0;
}

MRESULT sphere_group_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM) {
    if (msg == WM_INITDLG) {
        if (state.hemisphere != 0) {
            set_check_state(hwnd, IDC_FULL_SPHERE, 0);
            set_check_state(hwnd, IDC_HEMISPHERE, 1);
        } else {
            set_check_state(hwnd, IDC_HEMISPHERE, 0);
            set_check_state(hwnd, IDC_FULL_SPHERE, 1);
        }
        const double radius = state.radius;
        show_real(hwnd, IDC_RADIUS, format_real("%6.3lg", radius), radius);
        set_check_state(hwnd, IDC_SPHERICAL, state.spherical);
    } else if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == DID_OK) {
        state.radius = read_real(hwnd, IDC_RADIUS);
        state.hemisphere = query_check_state(hwnd, IDC_HEMISPHERE);
        state.spherical = query_check_state(hwnd, IDC_SPHERICAL);
    }
    return 0;
}

MRESULT settings_dialog_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        shown_by_dialog[hwnd].clear();
        params_group_proc(hwnd, msg, mp1, mp2);
        three_d_group_proc(hwnd, msg, mp1, mp2);
        sphere_group_proc(hwnd, msg, mp1, mp2);
        return MRFROMLONG(FALSE);   // the platform places the focus
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case DID_OK:
            params_group_proc(hwnd, msg, mp1, mp2);
            three_d_group_proc(hwnd, msg, mp1, mp2);
            sphere_group_proc(hwnd, msg, mp1, mp2);
            setup_projection();
            shown_by_dialog.erase(hwnd);
            WinDismissDlg(hwnd, TRUE);
            return 0;
        case DID_CANCEL:
            shown_by_dialog.erase(hwnd);
            WinDismissDlg(hwnd, TRUE);
            return 0;
        default:
            break;
        }
        break;
    case WM_DESTROY:
        shown_by_dialog.erase(hwnd);
        break;
    default:
        break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

void settings_command(HWND client) {
    WinDlgBox(HWND_DESKTOP, client, settings_dialog_proc, 0, IDD_SETTINGS, nullptr);
}
