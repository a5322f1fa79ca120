// Anchor blocks and message queues: one queue per thread, posting from any
// thread in order, WinGetMsg/WinPeekMsg with paints made only when no posted
// message waits, dispatching, sending, and the nested loop of modal things.
//
// Sections: anchors | queues | producing messages | services | modal loops
#include <chrono>
#include <map>

#include "platform/dos/base_internal.h"
#include "platform/faults.h"
#include "platform/win/window_internal.h"

namespace win {

namespace {

// Carries messages to the thread that owns the target window. Producers change a Queue under its
// lock, raise its events counter and signal; next_message hands out posted messages first, then
// paints built on demand, and otherwise sleeps until the counter moves. WinGetMsg, WinPeekMsg,
// modal_loop and platform_dispatch_pending all draw from it, and dispatching ends in call_proc. A
// thread needs an anchor from WinInitialize before WinCreateMsgQueue gives it a queue. Modal
// things add a done flag, which an answer sets through a token before it wakes the waiting queue.
struct Anchor {
    TID tid = 0;
};

HandleTable<Anchor>& anchors() {
    static HandleTable<Anchor> table(HandleKind::anchor);
    return table;
}

HandleTable<Queue>& queues() {
    static HandleTable<Queue> table(HandleKind::queue);
    return table;
}

// Holds a reference, so a queue destroyed by another thread stays in memory until current_queue
// sees that it is dead and drops it.
thread_local std::shared_ptr<Queue> this_queue;

ULONG now_ms() {
    using namespace std::chrono;
    // Fixed at the first call, so message times are milliseconds since then; the steady clock
    // keeps them from jumping when the system time is set.
    static const auto start = steady_clock::now();
    return static_cast<ULONG>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

// A zero filter accepts every window, and the range 0 to 0 accepts every message. Other ranges
// include both ends.
bool matches(const QMSG& m, HWND filter, ULONG first, ULONG last) {
    if (filter && m.hwnd != filter) return false;
    if (first == 0 && last == 0) return true;
    return m.msg >= first && m.msg <= last;
}

// Caller holds q.lock.
bool take_posted(Queue& q, QMSG* out, HWND filter, ULONG first, ULONG last, bool remove) {
    // Searches from the oldest entry and leaves those that do not match in place, so a filtered
    // call does not disturb their order.
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (!matches(*it, filter, first, last)) continue;
        *out = *it;
        if (remove) q.posted.erase(it);
        return true;
    }
    return false;
}

// Caller holds q.lock. One WM_PAINT for the first window still invalid; the
// window leaves the list when its paint is taken (it stays invalid until
// validated, and a new invalidation lists it again).
bool take_paint(Queue& q, QMSG* out, HWND filter, ULONG first, ULONG last, bool remove) {
    for (auto it = q.paints.begin(); it != q.paints.end();) {
        auto w = get_window(*it);
        // Entries of dead or already validated windows are dropped here, even when the caller is
        // just peeking.
        if (!w || !w->invalid.load()) {
            it = q.paints.erase(it);
            continue;
        }
        // A paint is not stored as a message but made up at this point, so its time is that of the
        // taking, not of the invalidation.
        QMSG m;
        m.hwnd = *it;
        m.msg = WM_PAINT;
        m.time = now_ms();
        if (!matches(m, filter, first, last)) {
            ++it;
            continue;
        }
        *out = m;
        if (remove) q.paints.erase(it);
        return true;
    }
    return false;
}

void notify_display(Queue& q) {
    // The UI thread may be sleeping inside the display's wait_events, where the condition variable
    // does not reach it.
    if (q.ui) platform_display().wake();
}

}  // namespace

// ---- queues -------------------------------------------------------------------

std::shared_ptr<Queue> current_queue() {
    if (this_queue && !this_queue->alive) this_queue.reset();
    return this_queue;
}

TID current_tid() { return platform_current_tid(); }

bool post(Queue& q, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    {
        std::lock_guard<std::mutex> g(q.lock);
        if (!q.alive) return false;
        // Mouse moves that pile up behind each other only matter for the last
        // position, as the window system the program knows keeps just one.
        if (msg == WM_MOUSEMOVE && !q.posted.empty() && q.posted.back().msg == WM_MOUSEMOVE &&
            q.posted.back().hwnd == hwnd) {
            // Moves to 1,1 then 2,2 then 3,3 leave one message with 3,3 that keeps the time of the
            // first. A click in between ends the run, so the order of moves and clicks holds.
            q.posted.back().mp1 = mp1;
            q.posted.back().mp2 = mp2;
        } else {
            QMSG m;
            m.hwnd = hwnd;
            m.msg = msg;
            m.mp1 = mp1;
            m.mp2 = mp2;
            m.time = now_ms();
            q.posted.push_back(m);
        }
        // Raised for a merged move too, since next_message detects news by comparing this counter.
        ++q.events;
    }
    q.cv.notify_all();
    notify_display(q);
    return true;
}

// Puts a message that was already taken back at the head, with its time unchanged. The loops here
// use it to leave WM_QUIT for the loop around them.
void post_front(Queue& q, const QMSG& m) {
    {
        std::lock_guard<std::mutex> g(q.lock);
        if (!q.alive) return;
        q.posted.push_front(m);
        ++q.events;
    }
    q.cv.notify_all();
    notify_display(q);
}

// Raises the counter without adding a message, which sends a sleeper round its loop to look at its
// stop flag again.
void wake(Queue& q) {
    {
        std::lock_guard<std::mutex> g(q.lock);
        ++q.events;
    }
    q.cv.notify_all();
    notify_display(q);
}

void invalidate(Window& w) {
    if (!w.alive.load() || !w.queue) return;
    Queue& q = *w.queue;
    // Set before the window is listed, because take_paint throws out listed windows that are not
    // invalid.
    w.invalid.store(true);
    {
        std::lock_guard<std::mutex> g(q.lock);
        if (!q.alive) return;
        // A window is listed once, so several invalidations before the next paint give a single
        // WM_PAINT.
        bool listed = false;
        for (HWND h : q.paints) listed = listed || h == w.hwnd;
        if (!listed) q.paints.push_back(w.hwnd);
        ++q.events;
    }
    q.cv.notify_all();
    notify_display(q);
}

void validate(Window& w) {
    w.invalid.store(false);
    if (!w.queue) return;
    std::lock_guard<std::mutex> g(w.queue->lock);
    auto& p = w.queue->paints;
    // Taking the window off the list cancels a paint that has not been fetched yet.
    for (auto it = p.begin(); it != p.end(); ++it) {
        if (*it == w.hwnd) {
            p.erase(it);
            break;
        }
    }
}

// ---- producing messages ---------------------------------------------------------

Next next_message(Queue& q, QMSG* out, HWND filter, ULONG first, ULONG last, bool remove, bool wait,
                  const std::atomic<bool>* stop) {
    // Limits a call that does not wait to one poll of the display: it looks, polls, looks again
    // and then gives up.
    bool polled = false;
    for (;;) {
        std::uint64_t seen;
        {
            std::lock_guard<std::mutex> g(q.lock);
            if (!q.alive) return Next::none;
            if (take_posted(q, out, filter, first, last, remove)) return Next::message;
            if (take_paint(q, out, filter, first, last, remove)) return Next::message;
            // Tested after both sources, so a message found in the same pass is still delivered.
            if (stop && stop->load()) return Next::stopped;
            // Read under the lock that found nothing. A post that slips in before the wait below
            // changes the counter, so the wait ends at once instead of sleeping through it.
            seen = q.events;
        }
        if (!wait) {
            if (!q.ui || polled) return Next::none;
            platform_display().poll_events();
            polled = true;
            continue;
        }
        // The UI thread lets the display handle its events (and the headless
        // display serve its modal things and idle hook) before sleeping.
        if (q.ui && platform_display().wait_events()) continue;
        std::unique_lock<std::mutex> lk(q.lock);
        // The loop then starts over and decides by itself what happened; a destroyed queue comes
        // out as Next::none.
        q.cv.wait(lk, [&] { return q.events != seen || !q.alive || (stop && stop->load()); });
    }
}

// Tells the display first, then runs the procedure on the calling thread. It checks no thread
// itself: WinDispatchMsg and WinSendMsg compare the thread ids before they call.
MRESULT call_proc(Window& w, ULONG msg, MPARAM mp1, MPARAM mp2, bool posted) {
    platform_display().window_message(w.hwnd, msg, mp1, mp2, posted);
    if (w.proc) return w.proc(w.hwnd, msg, mp1, mp2);
    return WinDefWindowProc(w.hwnd, msg, mp1, mp2);
}

// ---- modal loops ------------------------------------------------------------------

bool modal_loop(Queue& q, const std::atomic<bool>& done) {
    // Counted for as long as the loop runs, however it ends.
    struct Depth {
        // The count is what input.cpp reads to keep keys and the wheel from the windows behind.
        // Loops add up: a message box opened from a dialog makes it 2, and the destructor takes
        // one off on every way out.
        Queue& queue;
        explicit Depth(Queue& q) : queue(q) { ++queue.modal_depth; }
        ~Depth() { --queue.modal_depth; }
    } depth(q);
    while (!done.load()) {
        QMSG m;
        // No filter is set, so the thread's other windows go on getting their messages while the
        // modal thing is open.
        const Next r = next_message(q, &m, 0, 0, 0, true, true, &done);
        if (r == Next::stopped) return false;
        if (r == Next::none) return true;  // the queue went away under us
        if (m.msg == WM_QUIT) {
            // Given back so that enclosing loops meet it in turn and the program's own WinGetMsg
            // finally answers FALSE.
            post_front(q, m);
            return true;
        }
        WinDispatchMsg(0, &m);
    }
    return false;
}

namespace {

std::mutex modal_lock;
// Plain pointers to objects their callers own, so each must be unregistered before its Modal goes
// out of scope.
std::map<ULONG, Modal*> open_modals;
ULONG next_token = 0;

}  // namespace

ULONG register_modal(Modal* m) {
    std::lock_guard<std::mutex> g(modal_lock);
    const ULONG token = ++next_token;
    open_modals[token] = m;
    return token;
}

// Takes the lock under which answers are applied, so once this returns no answer can touch the
// Modal.
void unregister_modal(ULONG token) {
    std::lock_guard<std::mutex> g(modal_lock);
    open_modals.erase(token);
}

bool answer_modal_impl(ULONG token, void (*apply)(Modal&, void*), void* arg) {
    std::shared_ptr<Queue> q;
    {
        std::lock_guard<std::mutex> g(modal_lock);
        auto it = open_modals.find(token);
        // A late or second answer finds the entry gone or done and is refused; the first one
        // stands.
        if (it == open_modals.end() || it->second->done.load()) return false;
        // Applied before done is set, because the waiting thread reads the result once it sees the
        // flag.
        apply(*it->second, arg);
        it->second->done.store(true);
        // Copied so that the wake can happen outside the lock, when the waiting thread may already
        // have let go of the Modal.
        q = it->second->queue;
    }
    if (q) wake(*q);
    return true;
}

}  // namespace win

using namespace win;

// ---- services -------------------------------------------------------------------------

HAB WinInitialize(ULONG) {
    if (platform_take_fault("WinInitialize")) return 0;
    auto a = std::make_shared<Anchor>();
    a->tid = current_tid();
    return anchors().add(std::move(a));
}

BOOL WinTerminate(HAB hab) {
    if (platform_take_fault("WinTerminate")) return FALSE;
    return anchors().remove(hab) ? TRUE : FALSE;
}

HMQ WinCreateMsgQueue(HAB hab, LONG) {
    if (platform_take_fault("WinCreateMsgQueue")) return 0;
    if (!anchors().get(hab)) return 0;
    if (current_queue()) return 0;  // one queue per thread
    auto q = std::make_shared<Queue>();
    q->tid = current_tid();
    // Thread 1 is the UI thread: its queue polls the display, waits in it and wakes it.
    q->ui = q->tid == 1;
    const HMQ h = queues().add(q);
    q->hmq = h;
    this_queue = q;
    return h;
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
    if (platform_take_fault("WinDestroyMsgQueue")) return FALSE;
    auto q = queues().remove(hmq);
    if (!q) return FALSE;
    {
        std::lock_guard<std::mutex> g(q->lock);
        // Changed under the lock, so a post that gets the lock afterwards sees it and fails. The
        // raised counter releases a thread that is waiting in next_message.
        q->alive = false;
        q->posted.clear();
        q->paints.clear();
        ++q->events;
    }
    q->cv.notify_all();
    if (this_queue == q) this_queue.reset();
    return TRUE;
}

BOOL WinGetMsg(HAB, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast) {
    if (platform_take_fault("WinGetMsg")) return FALSE;
    auto q = current_queue();
    if (!q || !pqmsg) return FALSE;
    QMSG m;
    if (next_message(*q, &m, hwndFilter, msgFilterFirst, msgFilterLast, true, true, nullptr) !=
        Next::message)
        return FALSE;
    *pqmsg = m;
    // WM_QUIT is copied out like other messages; just the return value differs, and FALSE also
    // stands for a failure.
    return m.msg == WM_QUIT ? FALSE : TRUE;
}

BOOL WinPeekMsg(HAB, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast, ULONG fl) {
    if (platform_take_fault("WinPeekMsg")) return FALSE;
    auto q = current_queue();
    if (!q || !pqmsg) return FALSE;
    QMSG m;
    if (next_message(*q, &m, hwndFilter, msgFilterFirst, msgFilterLast, (fl & PM_REMOVE) != 0, false,
                     nullptr) != Next::message)
        return FALSE;
    *pqmsg = m;
    // Unlike WinGetMsg, this answers TRUE for WM_QUIT, so the caller has to look for it.
    return TRUE;
}

MRESULT WinDispatchMsg(HAB, PQMSG pqmsg) {
    if (platform_take_fault("WinDispatchMsg")) return nullptr;
    if (!pqmsg) return nullptr;
    auto w = get_window(pqmsg->hwnd);
    if (!w) return nullptr;  // messages for windows that died meanwhile go nowhere
    // A message taken on the wrong thread is dropped, not passed on to the right one.
    if (w->tid != current_tid()) return nullptr;
    return call_proc(*w, pqmsg->msg, pqmsg->mp1, pqmsg->mp2, true);
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (platform_take_fault("WinPostMsg")) return FALSE;
    if (hwnd == 0) {
        // Without a window the message goes to the caller's own queue, and the call fails if the
        // thread has none.
        auto q = current_queue();
        return q && post(*q, 0, msg, mp1, mp2) ? TRUE : FALSE;
    }
    auto w = get_window(hwnd);
    if (!w || !w->queue) return FALSE;
    return post(*w->queue, hwnd, msg, mp1, mp2) ? TRUE : FALSE;
}

BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (platform_take_fault("WinPostQueueMsg")) return FALSE;
    auto q = queues().get(hmq);
    if (!q) return FALSE;
    return post(*q, 0, msg, mp1, mp2) ? TRUE : FALSE;
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (platform_take_fault("WinSendMsg")) return nullptr;
    auto w = get_window(hwnd);
    if (!w) return nullptr;
    if (w->tid != current_tid()) {
        // A procedure runs only on its own thread, and a sender that waited for
        // it could wait forever (that thread may be waiting for the sender), so
        // a send from another thread is delivered as a post and answers 0.
        if (w->queue) post(*w->queue, hwnd, msg, mp1, mp2);
        return nullptr;
    }
    // On the window's own thread this is a direct call that returns the procedure's answer and
    // overtakes whatever is still posted.
    return call_proc(*w, msg, mp1, mp2, false);
}

int platform_dispatch_pending(bool* quit_seen) {
    if (quit_seen) *quit_seen = false;
    auto q = current_queue();
    if (!q) return 0;
    int count = 0;
    for (;;) {
        QMSG m;
        // Does not sleep. Messages that the procedures post meanwhile are dispatched in this same
        // call, so it ends when a look finds nothing.
        if (next_message(*q, &m, 0, 0, 0, true, false, nullptr) != Next::message) break;
        if (m.msg == WM_QUIT) {
            // Left in the queue for the real message loop, and not counted.
            post_front(*q, m);
            if (quit_seen) *quit_seen = true;
            break;
        }
        WinDispatchMsg(0, &m);
        ++count;
    }
    return count;
}
