// Running a function in a forked child process: each child has its own names,
// gates, program state and platform objects, and the parent gets its exit
// code and the notes it wrote.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <exception>

#include "platform/headless/headless.h"

namespace {

int note_fd = -1;  // the child's end of the notes pipe

}  // namespace

void headless_child_note(const std::string& text) {
    if (note_fd < 0) return;
    std::string line = text + "\n";
    const char* p = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        const ssize_t n = write(note_fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

int headless_run_in_child(const std::function<int()>& fn, std::string* notes, int timeout_seconds) {
    if (notes) notes->clear();
    int fds[2];
    if (pipe(fds) != 0) return -1;
    std::fflush(nullptr);  // nothing buffered is written twice
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    if (pid == 0) {
        close(fds[0]);
        note_fd = fds[1];
        int code = 125;
        try {
            code = fn();
        } catch (const std::exception& e) {
            headless_child_note(std::string("exception: ") + e.what());
        } catch (...) {
            headless_child_note("exception");
        }
        std::fflush(nullptr);
        _exit(code & 0xFF);
    }

    close(fds[1]);
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::seconds(timeout_seconds);
    bool timed_out = false;
    char buf[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0) {
            timed_out = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int r = poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) break;
        if (r == 0) continue;
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the child is gone (or closed its end)
        if (notes) notes->append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (timed_out) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timed_out) return -2;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}
