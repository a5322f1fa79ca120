// Message-sequence comparison: what a window received against a table of
// expected messages, with a readable account of the first difference.
#include <algorithm>
#include <cstdio>

#include "platform/headless/headless.h"

namespace {

// Checks the messages recorded for a window against an expected sequence, giving an empty string
// on agreement and a multi-line account otherwise. Ignored messages are dropped first, then one
// forward pass pairs the rest with the table through agrees. The pass stops at the first
// difference, and describe words both that difference and the two lists printed after it.
struct MessageName {
    ULONG msg;
    const char* name;
};

constexpr MessageName kNames[] = {
    {WM_CREATE, "WM_CREATE"},         {WM_DESTROY, "WM_DESTROY"},
    {WM_SIZE, "WM_SIZE"},             {WM_SETFOCUS, "WM_SETFOCUS"},
    {WM_COMMAND, "WM_COMMAND"},       {WM_HELP, "WM_HELP"},
    {WM_PAINT, "WM_PAINT"},           {WM_CLOSE, "WM_CLOSE"},
    {WM_QUIT, "WM_QUIT"},             {WM_CONTROL, "WM_CONTROL"},
    {WM_INITDLG, "WM_INITDLG"},       {WM_MOUSEMOVE, "WM_MOUSEMOVE"},
    {WM_BUTTON1DOWN, "WM_BUTTON1DOWN"}, {WM_BUTTON1UP, "WM_BUTTON1UP"},
    {WM_BUTTON1DBLCLK, "WM_BUTTON1DBLCLK"}, {WM_BUTTON2DOWN, "WM_BUTTON2DOWN"},
    {WM_BUTTON2UP, "WM_BUTTON2UP"},   {WM_BUTTON2DBLCLK, "WM_BUTTON2DBLCLK"},
    {WM_CHAR, "WM_CHAR"},             {WM_MOUSEWHEEL, "WM_MOUSEWHEEL"},
    {MM_SETITEMATTR, "MM_SETITEMATTR"}, {MM_QUERYITEMATTR, "MM_QUERYITEMATTR"},
    {BM_SETCHECK, "BM_SETCHECK"},     {BM_QUERYCHECK, "BM_QUERYCHECK"},
};

// A message absent from kNames is shown by its number in hex. The suffix is appended as it stands,
// so callers supply its leading space; snprintf cuts text beyond 95 characters.
std::string describe(ULONG msg, ULONG mp1, ULONG mp2, const char* how) {
    const char* name = nullptr;
    for (const auto& n : kNames)
        if (n.msg == msg) name = n.name;
    char buf[96];
    if (name)
        std::snprintf(buf, sizeof buf, "%s(%#x, %#x)%s", name, mp1, mp2, how);
    else
        std::snprintf(buf, sizeof buf, "msg %#x(%#x, %#x)%s", msg, mp1, mp2, how);
    return buf;
}

// Parameters and the way of delivery count only when their flag is set. An entry with both
// SEQ_POSTED and SEQ_SENT matches nothing.
bool agrees(const RecordedMessage& got, const ExpectedMessage& want) {
    if (got.msg != want.msg) return false;
    if ((want.flags & SEQ_MP1) && LONGFROMMP(got.mp1) != want.mp1) return false;
    if ((want.flags & SEQ_MP2) && LONGFROMMP(got.mp2) != want.mp2) return false;
    if ((want.flags & SEQ_POSTED) && !got.posted) return false;
    if ((want.flags & SEQ_SENT) && got.posted) return false;
    return true;
}

}  // namespace

std::string headless_compare_messages(HWND hwnd, std::span<const ExpectedMessage> expected,
                                      std::span<const ULONG> ignore) {
    std::vector<RecordedMessage> got;
    for (const auto& m : headless_messages(hwnd))
        if (std::find(ignore.begin(), ignore.end(), m.msg) == ignore.end()) got.push_back(m);

    std::size_t g = 0;
    std::string problem;
    // Matching is greedy and never goes back. With A optional, then A required, and one A
    // received, the optional entry takes it and the required one fails as message 2, got nothing.
    for (std::size_t e = 0; e < expected.size() && problem.empty(); ++e) {
        if (g < got.size() && agrees(got[g], expected[e])) {
            ++g;
        } else if (!(expected[e].flags & SEQ_OPTIONAL)) {
            // The position counts from 1 among the messages kept after filtering, so it can differ
            // from the place in the full recording.
            problem = "expected " + describe(expected[e].msg, expected[e].mp1, expected[e].mp2, "") +
                      " as message " + std::to_string(g + 1) + ", got " +
                      (g < got.size() ? describe(got[g].msg, LONGFROMMP(got[g].mp1), LONGFROMMP(got[g].mp2),
                                                 got[g].posted ? " posted" : " sent")
                                      : std::string("nothing"));
        }
    }
    // Here g is the first message that no entry took.
    if (problem.empty() && g < got.size())
        problem = "unexpected " +
                  describe(got[g].msg, LONGFROMMP(got[g].mp1), LONGFROMMP(got[g].mp2),
                           got[g].posted ? " posted" : " sent") +
                  " after the expected ones";
    if (problem.empty()) return {};

    std::string account = problem + "\n  expected:";
    // Both parameters are printed even where the entry's flags leave them uncompared.
    for (const auto& e : expected)
        account += "\n    " + describe(e.msg, e.mp1, e.mp2, (e.flags & SEQ_OPTIONAL) ? " (optional)" : "");
    account += "\n  received:";
    for (const auto& m : got)
        account += "\n    " + describe(m.msg, LONGFROMMP(m.mp1), LONGFROMMP(m.mp2), m.posted ? " posted" : " sent");
    return account;
}
