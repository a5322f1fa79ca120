// The whole program, quorva_main with its worker threads, each run in a child
// process of its own on the headless display: a normal start and the three
// ways out (Exit, F3, the close request), which end with exit code 0, and the
// start-up failures, which show their error box and end with exit code 1.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>

#include "app/main_procedure.h"
#include "core/state.h"
#include "platform/api.h"
#include "platform/faults.h"
#include "platform/headless/headless.h"
#include "resources/ids.h"

namespace {

// Runs the program in a child; arrange runs before quorva_main, hook is the
// idle hook. The child's notes come back in notes.
int run_program(const std::function<void()>& arrange, std::function<bool()> hook, std::string& notes) {
    return headless_run_in_child(
        [&] {
            headless_select();
            headless_reset();
            arrange();
            headless_set_idle_hook(hook);
            return quorva_main();
        },
        &notes, 120);
}

// In the child: a failed expectation becomes a note starting "FAIL".
void expect(bool ok, const std::string& what) {
    if (!ok) headless_child_note("FAIL " + what);
}

// Spins (on the UI thread, in the idle hook) until the drawing thread has
// finished a few rows; false when it did not within the bound.
bool renderer_runs() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (state.row < 3) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        DosSleep(1);
    }
    return true;
}

}  // namespace

TEST(AppStartup, RunsAndEndsWithCodeZeroByEachWayOut) {
    struct Way {
        const char* name;
        std::function<void(HWND frame)> leave;
    };
    const Way ways[] = {
        {"Exit", [](HWND frame) { headless_choose_menu(frame, IDM_EXIT); }},
        {"F3", [](HWND frame) { headless_press_key(frame, AF_VIRTUALKEY, VK_F3); }},
        {"the close request", [](HWND frame) { headless_close_request(frame); }},
    };
    for (const Way& way : ways) {
        std::string notes;
        bool left = false;
        const int code = run_program(
            [] { headless_set_initial_client_size(641, 401); },
            [&] {
                if (left) return false;
                left = true;
                const HWND frame = headless_last_frame();
                expect(headless_frame_title(frame) == "QUORVA - Mandelbrot",
                       "title " + headless_frame_title(frame));
                const std::vector<SWCNTRL> entries = headless_switch_entries();
                expect(entries.size() == 1 && std::string(entries[0].szSwtitle) == "QUORVA",
                       "one task-list entry named QUORVA");
                expect(state.img_width == 648 && state.img_height == 408 && state.image != nullptr,
                       "the first sizing made the image");
                expect(renderer_runs(), "the drawing thread computes rows");
                expect(headless_message_boxes().empty(), "no message box at a normal start");
                way.leave(frame);
                return true;
            },
            notes);
        EXPECT_EQ(code, 0) << way.name << "\n" << notes;
        EXPECT_EQ(notes.find("FAIL"), std::string::npos) << way.name << "\n" << notes;
    }
}

TEST(AppStartup, FailuresShowTheirBoxAndEndWithCodeOne) {
    struct Case {
        const char* service;
        const char* text;
        const char* caption;   // the program name is loaded only after the window exists
    };
    const Case cases[] = {
        {"WinRegisterClass", "Window class could not be registered.", ""},
        {"WinCreateStdWindow", "The standard windows could not be created.", ""},
        {"DosCreateThread", "The drawing thread could not be created.", "QUORVA"},
    };
    for (const Case& c : cases) {
        std::string notes;
        const int code = headless_run_in_child(
            [&] {
                headless_select();
                headless_reset();
                platform_fail_next(c.service);
                headless_set_idle_hook([] {
                    headless_child_note("FAIL the message loop ran");
                    headless_close_request(headless_last_frame());
                    return true;
                });
                const int result = quorva_main();
                const std::vector<MessageBoxRecord> boxes = headless_message_boxes();
                const std::vector<ULONG> alarms = headless_alarms();
                expect(boxes.size() == 1, "one box, not " + std::to_string(boxes.size()));
                if (!boxes.empty()) {
                    expect(boxes[0].text == c.text, "text '" + boxes[0].text + "'");
                    expect(boxes[0].caption == c.caption, "caption '" + boxes[0].caption + "'");
                    expect(boxes[0].style == 0x1040u, "style " + std::to_string(boxes[0].style));
                    expect(boxes[0].id == 256u, "id " + std::to_string(boxes[0].id));
                    expect(boxes[0].parent == HWND_DESKTOP && boxes[0].owner == HWND_DESKTOP,
                           "parent and owner are the desktop");
                }
                expect(alarms.size() == 1 && alarms[0] == WA_ERROR, "one error alarm");
                return result;
            },
            &notes, 120);
        EXPECT_EQ(code, 1) << c.service << "\n" << notes;
        EXPECT_EQ(notes.find("FAIL"), std::string::npos) << c.service << "\n" << notes;
    }
}
