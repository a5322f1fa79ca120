// quorva-render: the engine and the renderer from the command line, for batch
// rendering, benchmarks and tests. It reads the options (options.h), sets the
// state up as the program does and renders whole passes on the threads asked
// for (render_job.h), and writes the picture as a new BMP file. The output is
// checked before any of that, so a file that cannot be made fails at once
// rather than after the render.
//
// Exit status: 0 written; 1 the image or the file could not be made; 2 a bad
// option or value.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/state.h"
#include "files/bmp_file.h"
#include "options.h"
#include "render_job.h"

namespace {

constexpr int kExitWritten = 0;
constexpr int kExitCannotWrite = 1;
constexpr int kExitBadOption = 2;

// Why the output file could not be created, as an errno value, or 0 when it
// can be as far as can be told without making it: the name is free (nothing
// by that name, not even a dangling link) and its folder exists and lets this
// process add an entry. Nothing is created, so a failed or interrupted render
// leaves nothing behind.
int output_unwritable(const std::string& path) {
    if (path.empty()) return ENOENT;
    struct stat existing;
    if (::lstat(path.c_str(), &existing) == 0) return EEXIST;
    if (errno != ENOENT) return errno;   // e.g. a file where a folder should be
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    const char* folder = parent.empty() ? "." : parent.c_str();
    // The effective ids, as the open at the end will use them.
    if (::faccessat(AT_FDCWD, folder, W_OK | X_OK, AT_EACCESS) != 0) return errno;
    return 0;
}

int write_picture(const RenderOptions& o) {
    const std::vector<std::uint8_t> headers = picture_headers();
    // The image's bytes after its rows were never written, so the buffer is
    // the pixel part as it stands.
    const FilePiece pieces[] = {{headers.data(), headers.size()},
                                {state.image.load(), static_cast<std::size_t>(state.image_size.load())}};
    int error = 0;
    if (headers.empty() || write_new_file(o.output.c_str(), pieces, &error) != 0) {
        std::fprintf(stderr, "quorva-render: cannot write %s: %s\n", o.output.c_str(),
                     std::strerror(headers.empty() ? EINVAL : error));
        return kExitCannotWrite;
    }
    return kExitWritten;
}

}  // namespace

int main(int argc, char** argv) {
    RenderOptions o;
    std::string message;
    switch (parse_render_options(argc, argv, o, message)) {
        case ParseResult::help:
            std::fputs(render_usage().c_str(), stdout);
            return kExitWritten;
        case ParseResult::error:
            std::fprintf(stderr, "quorva-render: %s\n", message.c_str());
            return kExitBadOption;
        case ParseResult::run:
            break;
    }

    // A file that cannot be made fails now, not after the render. The write
    // itself stays create-only and refuses an existing name again.
    if (const int reason = output_unwritable(o.output); reason != 0) {
        std::fprintf(stderr, "quorva-render: cannot write %s: %s\n", o.output.c_str(), std::strerror(reason));
        return kExitCannotWrite;
    }

    if (!render_picture(o, render_threads(o))) {
        return kExitCannotWrite;
    }
    const int status = write_picture(o);
    release_picture();
    return status;
}
