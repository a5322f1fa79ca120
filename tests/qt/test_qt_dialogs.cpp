// The qt display's dialogs, built from the program's own templates on Qt's
// offscreen platform: every control where its template puts it (grown, when
// too small, around its centre or away from the edge its text is aligned
// to), nothing overlapping or cut off, box-only check boxes and radio buttons
// without text, and the control model shown as it changes. Also the texts the
// display hands to Qt: mnemonics, and file patterns matched whatever the case.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QSlider>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/controls.h"
#include "platform/qt/qt_dialog_layout.h"
#include "platform/qt/qt_display.h"
#include "platform/qt/qt_internal.h"
#include "resources/ids.h"
#include "resources/program_resources.h"
#include "resources/settings_dialog.h"

namespace {

class QtDialogs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "test_qt_dialogs";
        static char* argv[] = {name, nullptr};
        ASSERT_EQ(qt_display_init(argc, argv), 0);
        register_program_resources();
    }
    static void TearDownTestSuite() { qt_display_shutdown(); }

    // The dialog of template id as the display shows it, over a model made
    // from the template (no window procedure: the model is set directly).
    void open(ULONG id) {
        for (const DialogTemplate& t : program_dialogs())
            if (t.id == id) templ = &t;
        ASSERT_NE(templ, nullptr);
        model = control_model_from_template(*templ, 0);
        DialogInfo info;
        info.dialog = 0x7000 + id;   // a handle the core does not know: input goes nowhere
        info.dialog_template = templ;
        info.model = &model;
        dialog = qtd::make_dialog(info, nullptr, nullptr);
        ASSERT_NE(dialog, nullptr);
        units = qtd::dialog_units(qtd::dialog_widget(dialog)->font());
    }
    // With QUORVA_QT_SHOTS naming a folder, the dialog is kept there as a
    // picture for a person to look at.
    void keep_picture(const char* name) {
        const char* folder = std::getenv("QUORVA_QT_SHOTS");
        if (folder && *folder) qtd::dialog_widget(dialog)->grab().save(QDir(folder).filePath(QString::fromLatin1(name)));
    }
    void TearDown() override {
        if (dialog) qtd::dialog_release(dialog);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    int index_of(ULONG id, ControlKind kind) const {
        for (size_t i = 0; i < model.controls.size(); ++i)
            if (model.controls[i].id == id && model.controls[i].kind == kind) return static_cast<int>(i);
        return -1;
    }
    QWidget* widget(int index) const { return qtd::dialog_control_widget(dialog, index); }
    QRect template_rect(const Control& c) const {
        return qtd::control_pixel_rect(units, qtd::dialog_widget(dialog)->height(), c.x, c.y, c.cx, c.cy);
    }

    const DialogTemplate* templ = nullptr;
    ControlModel model;
    qtd::DialogWindow* dialog = nullptr;
    qtd::DialogUnits units;
};

bool interactive(ControlKind k) {
    return k == ControlKind::entry_field || k == ControlKind::push_button || k == ControlKind::check_box ||
           k == ControlKind::radio_button || k == ControlKind::slider;
}

std::string name_of(const Control& c) { return std::to_string(c.id) + " \"" + c.text + "\""; }

TEST_F(QtDialogs, SettingsControlsSitWhereTheTemplatePutsThem) {
    open(IDD_SETTINGS);
    keep_picture("qt_settings_dialog.png");
    const QWidget* d = qtd::dialog_widget(dialog);
    // "8.Helv" is an 8-point sans face here too, and sizes the dialog.
    const QFontInfo font(d->font());
    EXPECT_EQ(font.pointSize(), 8);
    EXPECT_EQ(d->size(), qtd::dialog_pixel_size(units, templ->cx, templ->cy));
    EXPECT_GT(units.x, 1.0);
    EXPECT_GT(units.y, 1.0);
    std::printf("dialog font %s %d pt, %.3f x %.3f pixels per dialog unit\n", font.family().toUtf8().constData(),
                font.pointSize(), units.x, units.y);

    for (size_t i = 0; i < model.controls.size(); ++i) {
        const Control& c = model.controls[i];
        QWidget* w = widget(static_cast<int>(i));
        ASSERT_NE(w, nullptr) << name_of(c);
        const QRect want = template_rect(c);
        const QRect got = w->geometry();
        SCOPED_TRACE(name_of(c));
        // Never smaller than the template, and grown only to what the style needs.
        EXPECT_TRUE(got.contains(want)) << "template " << want.x() << "," << want.y() << " " << want.width() << "x"
                                        << want.height();
        if (got.width() > want.width() + 1 || got.height() > want.height() + 1) {
            EXPECT_TRUE(got.width() <= std::max(want.width(), w->minimumSizeHint().width()) + 1 &&
                        got.height() <= std::max(want.height(), w->minimumSizeHint().height()) + 1);
        }
        if (interactive(c.kind)) {
            // Grown around the template's centre.
            EXPECT_LE(std::abs(got.center().x() - want.center().x()), 1);
            EXPECT_LE(std::abs(got.center().y() - want.center().y()), 1);
        }
        if (c.kind == ControlKind::static_text && (c.style & DT_RIGHT)) {
            EXPECT_EQ(got.right(), want.right());
        } else if (c.kind == ControlKind::static_text && !(c.style & DT_CENTER)) {
            EXPECT_EQ(got.left(), want.left());
        }
        // Inside the dialog, unless the template puts it below the lower edge.
        if (c.y >= 0) {
            EXPECT_TRUE(d->rect().contains(got));
        } else {
            EXPECT_FALSE(d->rect().intersects(got));
        }
        // No text is cut off.
        if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty()) {
            EXPECT_GE(got.width(), l->fontMetrics().horizontalAdvance(l->text().remove(u'&')));
        }
    }

    // Controls and labels do not overlap one another (boxes and frames
    // surround them), except where their templates already do.
    for (size_t i = 0; i < model.controls.size(); ++i) {
        for (size_t j = i + 1; j < model.controls.size(); ++j) {
            const Control& a = model.controls[i];
            const Control& b = model.controls[j];
            const auto shows_text_or_input = [](const Control& c) {
                return interactive(c.kind) || c.kind == ControlKind::static_text;
            };
            if (!shows_text_or_input(a) || !shows_text_or_input(b)) continue;
            if (template_rect(a).intersects(template_rect(b))) continue;
            EXPECT_FALSE(widget(static_cast<int>(i))->geometry().intersects(widget(static_cast<int>(j))->geometry()))
                << name_of(a) << " overlaps " << name_of(b);
        }
    }
}

TEST_F(QtDialogs, BoxOnlyButtonsShowNoTextOfTheirOwn) {
    open(IDD_SETTINGS);
    struct Case {
        ULONG id;
        ControlKind kind;
        const char* shown;   // null: the box alone
    };
    const Case cases[] = {
        {IDC_SPHERICAL, ControlKind::check_box, nullptr},    {IDC_USEPOTENTIAL, ControlKind::check_box, nullptr},
        {IDC_THREE_D, ControlKind::check_box, nullptr},      {IDC_HEMISPHERE, ControlKind::radio_button, nullptr},
        {IDC_FULL_SPHERE, ControlKind::radio_button, nullptr}, {IDC_AUTOSCALE_YES, ControlKind::radio_button, "Yes"},
        {IDC_AUTOSCALE_NO, ControlKind::radio_button, "No"},
    };
    for (const Case& c : cases) {
        const int i = index_of(c.id, c.kind);
        ASSERT_GE(i, 0) << c.id;
        auto* b = qobject_cast<QAbstractButton*>(widget(i));
        ASSERT_NE(b, nullptr) << c.id;
        EXPECT_EQ(b->text().toStdString(), c.shown ? c.shown : "") << c.id;
        // The indicator is whole: the control is at least what the style asks.
        EXPECT_GE(b->width(), b->minimumSizeHint().width()) << c.id;
        EXPECT_GE(b->height(), b->minimumSizeHint().height()) << c.id;
    }
    // The label that shares 522 with its check box shows its text beside it.
    const int label = index_of(IDC_USEPOTENTIAL, ControlKind::static_text);
    ASSERT_GE(label, 0);
    EXPECT_EQ(qobject_cast<QLabel*>(widget(label))->text().remove(u'&').toStdString(), "Use Potential");
}

TEST_F(QtDialogs, TheFormulaNameIsSelectedOnBlack) {
    open(IDD_SETTINGS);
    const auto* name = qobject_cast<QLineEdit*>(widget(index_of(IDC_FRACTAL_NAME, ControlKind::entry_field)));
    const auto* xl = qobject_cast<QLineEdit*>(widget(index_of(IDC_XL, ControlKind::entry_field)));
    ASSERT_NE(name, nullptr);
    ASSERT_NE(xl, nullptr);
    EXPECT_EQ(name->palette().color(QPalette::Highlight), QColor(Qt::black));
    EXPECT_EQ(name->palette().color(QPalette::HighlightedText), QColor(Qt::white));
    EXPECT_NE(xl->palette().color(QPalette::Highlight), QColor(Qt::black));   // the others keep the style's
}

// Tab reaches what the template marks as tab stops: not the sliders, and
// not the buttons that lie out of sight below the lower edge.
TEST_F(QtDialogs, TabReachesTheTabStopsOnly) {
    open(IDD_SETTINGS);
    const struct {
        ULONG id;
        ControlKind kind;
        bool tab;
    } cases[] = {
        {IDC_XL, ControlKind::entry_field, true},     {DID_CANCEL, ControlKind::push_button, true},
        {IDC_SPHERICAL, ControlKind::check_box, true}, {IDC_ALPHA, ControlKind::slider, false},
        {IDC_PHI, ControlKind::slider, false},         {101, ControlKind::push_button, false},
        {102, ControlKind::push_button, false},        {105, ControlKind::push_button, false},
    };
    for (const auto& c : cases) {
        const int i = index_of(c.id, c.kind);
        ASSERT_GE(i, 0) << c.id;
        const QWidget* w = widget(i);
        const QWidget* f = w->focusProxy() ? w->focusProxy() : w;
        EXPECT_EQ((f->focusPolicy() & Qt::TabFocus) != 0, c.tab) << c.id;
    }
}

TEST_F(QtDialogs, ProductInformationShowsTheIconAtItsOwnSize) {
    open(IDD_PRODUCT_INFO);
    keep_picture("qt_product_dialog.png");
    for (size_t i = 0; i < model.controls.size(); ++i) {
        const Control& c = model.controls[i];
        const QRect want = template_rect(c);
        const QRect got = widget(static_cast<int>(i))->geometry();
        if (c.kind == ControlKind::icon) {
            // 32 x 32 pixels, its bottom-left corner where the template's is.
            EXPECT_EQ(got.size(), QSize(32, 32));
            EXPECT_EQ(got.bottomLeft(), want.bottomLeft());
        } else if (c.kind == ControlKind::static_text) {
            EXPECT_EQ(qobject_cast<QLabel*>(widget(static_cast<int>(i)))->text().toStdString(), c.text);
            EXPECT_EQ(got.center().x(), want.center().x()) << name_of(c);
        }
    }
}

// What the program sets in the model shows in the widgets.
TEST_F(QtDialogs, ModelChangesShowInTheWidgets) {
    open(IDD_SETTINGS);
    const int xl = index_of(IDC_XL, ControlKind::entry_field);
    const int sphere = index_of(IDC_SPHERICAL, ControlKind::check_box);
    const int yes = index_of(IDC_AUTOSCALE_YES, ControlKind::radio_button);
    const int no = index_of(IDC_AUTOSCALE_NO, ControlKind::radio_button);
    const int alpha = index_of(IDC_ALPHA, ControlKind::slider);
    ASSERT_TRUE(xl >= 0 && sphere >= 0 && yes >= 0 && no >= 0 && alpha >= 0);

    const auto tell = [&](const std::vector<int>& changed) {
        for (int i : changed) qtd::dialog_control_changed(dialog, i);
    };
    tell(control_set_text(model, xl, "-2.500000"));
    EXPECT_EQ(qobject_cast<QLineEdit*>(widget(xl))->text().toStdString(), "-2.500000");

    tell(control_set_check(model, sphere, true));
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(widget(sphere))->isChecked());
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(widget(sphere))->text().isEmpty());   // still box only

    // The radio group is the model's: switching one on switches the other off.
    tell(control_set_check(model, yes, true));
    tell(control_set_check(model, no, true));
    EXPECT_FALSE(qobject_cast<QAbstractButton*>(widget(yes))->isChecked());
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(widget(no))->isChecked());

    ASSERT_TRUE(control_slider_set_scale_text(model, alpha, 0, "-90"));
    ASSERT_TRUE(control_slider_set_tick_size(model, alpha, 0, 6));
    ASSERT_TRUE(control_slider_set_arm(model, alpha, 120));
    tell({alpha});
    const auto* slider = widget(alpha)->findChild<QSlider*>();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->maximum(), 180);
    EXPECT_EQ(slider->value(), 120);
    // The scale text and the tick take room above the shaft.
    EXPECT_GE(slider->geometry().top(), QFontMetrics(widget(alpha)->font()).height() + 6);
}

TEST(QtTexts, MnemonicsBecomeQtsAndLiteralAmpersandsStay) {
    const struct {
        const char* ours;
        bool mnemonics;
        const char* qt;
    } cases[] = {
        {"~Fractal", true, "&Fractal"},        {"Cm~plxMan", true, "Cm&plxMan"},
        {"Salt & ~Pepper", true, "Salt && &Pepper"}, {"S~ave as BMP...", true, "S&ave as BMP..."},
        {"no mnemonic", true, "no mnemonic"},  {"a ~ b & c", false, "a ~ b && c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qtd::mnemonic_text(c.ours, c.mnemonics).toStdString(), c.qt) << c.ours;
}

TEST(QtTexts, FilePatternsMatchWhateverTheCase) {
    const struct {
        const char* pattern;
        const char* filter;
    } cases[] = {
        {"*.BMP", "*.[bB][mM][pP]"},
        {"*.bmp", "*.[bB][mM][pP]"},
        {"PIC?.B*", "[pP][iI][cC]?.[bB]*"},
        {"*.[Bb]MP", "*.[Bb][mM][pP]"},
        {"[!a]*", "[!aA]*"},
        {"*", "*"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qtd::case_blind_pattern(QString::fromLatin1(c.pattern)).toStdString(), c.filter) << c.pattern;

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"picture.bmp", "OTHER.BMP", "Mixed.Bmp", "notes.txt", "bmp"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Matched case-sensitively, as the file dialog matches on Linux.
    const QStringList found = QDir(dir.path()).entryList({qtd::case_blind_pattern(QStringLiteral("*.BMP"))},
                                                        QDir::Files | QDir::CaseSensitive, QDir::Name | QDir::IgnoreCase);
    EXPECT_EQ(found.join(u',').toStdString(), "Mixed.Bmp,OTHER.BMP,picture.bmp");
}

}  // namespace
