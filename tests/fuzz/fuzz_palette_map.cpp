// Fuzzing the palette map reader on files of any content: the input's first
// byte picks how many entries are asked for (1 to 256) and the rest is the
// map file, written to a file of its own and read by name as the Map command
// and start-up read one.
//
// The reader writes the entries it read, in order from entry 0, each within
// 24 bits, and nothing past the entries asked for; it succeeds only when it
// wrote them all. A map that succeeds reads back the same when its entries
// are written out again as plain lines, and load_palette_map keeps it; one
// that fails gives load_palette_map's random palette with entry 0 black.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "colour/palette_maps.h"
#include "core/shared.h"

namespace {

constexpr std::uint32_t kUnwritten = 0xFF000000u;   // no map entry has bits above 24

// The file the inputs go to, made once per process and removed at its end.
struct MapFile {
    std::string path;
    int fd = -1;

    MapFile() {
        path = (std::filesystem::temp_directory_path() / "quorva-fuzz-map-XXXXXX").string();
        fd = ::mkstemp(path.data());
        if (fd < 0) std::abort();
    }
    ~MapFile() {
        ::close(fd);
        ::unlink(path.c_str());
    }

    void hold(const void* bytes, std::size_t size) const {
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, bytes, size, 0) != static_cast<ssize_t>(size)) std::abort();
    }
};

MapFile& map_file() {
    static MapFile file;
    return file;
}

struct Entries {
    Shared<std::uint32_t> e[257];
    Entries() {
        for (auto& entry : e) entry = kUnwritten;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::int32_t count = data[0] + 1;
    const MapFile& file = map_file();
    file.hold(data + 1, size - 1);

    Entries read;
    const std::int32_t result = read_map_file(file.path.c_str(), read.e, count);
    if (result != 0 && result != 1) __builtin_trap();
    std::int32_t written = 0;
    while (written < count && read.e[written].load() != kUnwritten) ++written;
    for (std::int32_t i = written; i < 257; ++i) {
        if (read.e[i].load() != kUnwritten) __builtin_trap();   // a gap, or past count
    }
    if ((result == 0) != (written == count)) __builtin_trap();

    Entries loaded;
    const std::int32_t random = load_palette_map(file.path.c_str(), loaded.e, count);
    if (result == 0) {
        if (random != 0) __builtin_trap();
        std::string lines;
        for (std::int32_t i = 0; i < count; ++i) {
            const std::uint32_t rgb = read.e[i].load();
            if (loaded.e[i].load() != rgb) __builtin_trap();
            lines += std::to_string(rgb >> 16) + ' ' + std::to_string(rgb >> 8 & 0xFF) + ' ' +
                     std::to_string(rgb & 0xFF) + '\n';
        }
        file.hold(lines.data(), lines.size());
        Entries again;
        if (read_map_file(file.path.c_str(), again.e, count) != 0) __builtin_trap();
        for (std::int32_t i = 0; i < count; ++i) {
            if (again.e[i].load() != read.e[i].load()) __builtin_trap();
        }
    } else {
        if (random != count || loaded.e[0].load() != 0) __builtin_trap();
        for (std::int32_t i = 0; i < count; ++i) {
            if (loaded.e[i].load() > 0xFFFFFFu) __builtin_trap();
        }
    }
    return 0;
}
