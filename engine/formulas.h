// The formula catalogue: the nine formula types by number, with the display
// name that the window title and the settings dialog show and the formula
// and example texts of the settings dialog.
//
// The set-ups and steps that the engine runs for each type are in
// engine/formula_steps.h.
#pragma once

#include <cstdint>

// The value of `formula`; the program only ever stores 1 to 9.
enum FormulaType : std::int32_t {
    kFormulaMandelbrot = 1,
    kFormulaLambda = 2,
    kFormulaComplexNewton = 3,
    kFormulaJulia = 4,
    kFormulaMarksMandelbrot = 5,
    kFormulaClickedJulia = 6,     // chosen by a right click only; no menu item
    kFormulaMagnetismJulia = 7,
    kFormulaTetration = 8,
    kFormulaSpider = 9,
};
constexpr std::int32_t kFirstFormula = kFormulaMandelbrot;
constexpr std::int32_t kLastFormula = kFormulaSpider;

struct FormulaInfo {
    const char* name;           // display name, e.g. "Mandelbrot"
    const char* formula_text;   // the settings dialog's formula line
    const char* example_text;   // the suggested perturbation, e.g. "(0.85,0.6)"
};

// True for 1 to 9.
bool formula_valid(std::int32_t formula);

// The texts of formula 1 to 9. Any other number gets an entry whose three
// texts are empty strings (never null), so a caller that copies or shows
// them stays safe.
const FormulaInfo& formula_info(std::int32_t formula);
