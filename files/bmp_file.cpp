// Builds the bytes of a saved picture and writes them to a file of their own.
//
// The header fields the program does not fill stay 0; the colour table takes
// each palette entry 0x00RRGGBB as its four little-endian bytes, which is
// exactly blue, green, red, 0.
#include "files/bmp_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

void put16(std::uint8_t* at, std::uint32_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

}  // namespace

std::uint64_t bmp_file_bytes(std::int32_t ncolors, std::int32_t image_size) {
    return kBmpHeadersBytes + 4 * static_cast<std::uint64_t>(ncolors) +
           static_cast<std::uint64_t>(image_size);
}

std::vector<std::uint8_t> build_bmp_headers(std::int32_t width, std::int32_t height,
                                            std::int32_t image_size,
                                            std::span<const std::uint32_t> palette,
                                            std::int32_t ncolors) {
    if (width < 0 || height < 0 || ncolors < 0 || ncolors > 256 ||
        static_cast<std::int64_t>(image_size) < static_cast<std::int64_t>(width) * height ||
        static_cast<std::size_t>(ncolors) > palette.size()) {
        return {};
    }
    const std::uint64_t total = bmp_file_bytes(ncolors, image_size);
    if (total > 0xFFFFFFFFu) {
        return {};
    }
    const std::uint32_t offset = kBmpHeadersBytes + 4 * static_cast<std::uint32_t>(ncolors);
    std::vector<std::uint8_t> head(offset, 0);
    std::uint8_t* f = head.data();

    // File header.
    put16(f + 0, 0x4D42);  // "BM"
    put32(f + 2, static_cast<std::uint32_t>(total));
    put32(f + 10, offset);  // the two hotspot words at 6 and 8 stay 0

    // Information header; every field not set here is 0.
    std::uint8_t* info = f + (kBmpHeadersBytes - kBmpInfoHeaderBytes);
    put32(info + 0, kBmpInfoHeaderBytes);                  // cbFix
    put32(info + 4, static_cast<std::uint32_t>(width));   // cx
    put32(info + 8, static_cast<std::uint32_t>(height));  // cy
    put16(info + 12, 1);                                   // cPlanes
    put16(info + 14, 8);                                   // cBitCount

    // Colour table.
    for (std::int32_t i = 0; i < ncolors; ++i) {
        put32(f + kBmpHeadersBytes + 4 * i, palette[static_cast<std::size_t>(i)] & 0x00FFFFFFu);
    }
    return head;
}

std::vector<std::uint8_t> build_bmp_file(const std::uint8_t* pixels, std::int32_t width,
                                         std::int32_t height, std::int32_t image_size,
                                         std::span<const std::uint32_t> palette,
                                         std::int32_t ncolors) {
    std::vector<std::uint8_t> file = build_bmp_headers(width, height, image_size, palette, ncolors);
    const std::size_t row_bytes =
        file.empty() ? 0 : static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (file.empty() || (row_bytes > 0 && pixels == nullptr)) {
        return {};
    }
    const std::size_t offset = file.size();
    file.resize(offset + static_cast<std::size_t>(image_size), 0);  // the rest stays 0
    if (row_bytes > 0) {
        std::memcpy(file.data() + offset, pixels, row_bytes);
    }
    return file;
}

namespace {

// One write of the whole block; a short one fails. Linux moves at most about
// 2 GiB per call, so larger blocks go in pieces of 1 GiB, each of which must
// go whole.
bool write_all(int fd, const std::uint8_t* data, std::size_t size, int* error) {
    constexpr std::size_t kPiece = std::size_t{1} << 30;
    while (size > 0) {
        const std::size_t want = std::min(size, kPiece);
        ssize_t done;
        do {
            done = ::write(fd, data, want);
        } while (done < 0 && errno == EINTR);
        if (done < 0) {
            *error = errno;
            return false;
        }
        if (static_cast<std::size_t>(done) != want) {
            // Short: the file is given up either way; one more write of the
            // rest usually says why (no space, file too large).
            const ssize_t again = ::write(fd, data + done, want - static_cast<std::size_t>(done));
            *error = again < 0 ? errno : EIO;
            return false;
        }
        data += want;
        size -= want;
    }
    return true;
}

}  // namespace

std::int32_t write_new_file(const char* path, std::span<const FilePiece> pieces, int* error) {
    int reason = 0;
    int* why = error != nullptr ? error : &reason;
    bool valid = path != nullptr && path[0] != '\0';
    for (const FilePiece& piece : pieces) {
        valid = valid && (piece.size == 0 || piece.data != nullptr);
    }
    if (!valid) {
        *why = EINVAL;
        return 1;
    }
    // O_EXCL: the file must be new; an existing name, even a dangling link,
    // fails here and is left as it is.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        *why = errno;
        return 1;
    }
    bool ok = true;
    for (const FilePiece& piece : pieces) {
        ok = ok && write_all(fd, piece.data, piece.size, why);
    }
    if (::close(fd) != 0 && ok) {
        *why = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(path);  // the file is ours: we created it above
        return 1;
    }
    return 0;
}

std::int32_t write_new_file(const char* path, const std::vector<std::uint8_t>& bytes, int* error) {
    const FilePiece piece{bytes.data(), bytes.size()};
    return write_new_file(path, std::span<const FilePiece>(&piece, 1), error);
}
