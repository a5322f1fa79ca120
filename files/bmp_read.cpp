// Reading and checking a BMP file that is to be viewed; see bmp_read.h.
#include "files/bmp_read.h"

#include <algorithm>
#include <cstring>

#include "files/bmp_file.h"
#include "platform/little_endian.h"

namespace {

constexpr ULONG kWidthAt = kBmpFileHeaderBytes + 4;
constexpr ULONG kHeightAt = kBmpFileHeaderBytes + 8;

// The 32-bit field at `at` of the size bytes at file, 0 when it lies beyond them.
ULONG field(const BYTE* file, ULONG size, ULONG at) { return size >= at + 4 ? le32(file + at) : 0; }

// The checks of a file of size bytes whose first `readable` bytes are at
// file: its information header and pixel offset when it can be shown. The
// header is never longer than 124 bytes, nor its masks than 16, so whether
// it is accepted does not depend on bytes past kBmpHeadBytes.
bool check_bmp_file(const BYTE* file, ULONG readable, ULONG size, BITMAPHEADERINFO& info, ULONG& offset) {
    if (file == nullptr || size < kBmpFileHeaderBytes || readable < kBmpFileHeaderBytes) {
        return false;
    }
    if (!GpiQueryBitmapHeader(file + kBmpFileHeaderBytes, readable - kBmpFileHeaderBytes, &info)) {
        return false;   // too short for its header, or a header no bitmap is made from
    }
    offset = bmp_stated_fields(file, readable).bits_offset;
    if (offset >= size) {
        return false;
    }
    // Uncompressed rows have the length the header states; run-length data
    // ends where it says, and its decoding stops at the end of the file.
    return info.fCompressed || info.cbBits <= size - offset;
}

// A zero-filled block of cb bytes, or null.
BYTE* allocate(ULONG cb) {
    PVOID block = nullptr;
    return DosAllocMem(&block, cb, PAG_COMMIT | PAG_READ | PAG_WRITE) == NO_ERROR ? static_cast<BYTE*>(block)
                                                                                   : nullptr;
}

// Reads the open file as read_viewed_file says; the file stays open.
BYTE* read_open_file(HFILE file, ViewedFile& out) {
    FILESTATUS3 status;
    if (DosQueryFileInfo(file, FIL_STANDARD, &status, sizeof status) != NO_ERROR || status.cbFile == 0) {
        return nullptr;
    }
    BYTE head[kBmpHeadBytes];
    const ULONG asked = std::min(status.cbFile, kBmpHeadBytes);
    ULONG got = 0;
    if (DosRead(file, head, asked, &got) != NO_ERROR || got == 0) {
        return nullptr;
    }
    const ULONG size = got < asked ? got : status.cbFile;
    const ULONG extent = bmp_view_extent(head, got, size);
    BYTE* block = extent != 0 ? allocate(extent) : nullptr;
    if (block == nullptr) {
        return nullptr;
    }
    // The extent holds at least the head.
    std::memcpy(block, head, got);
    ULONG rest = 0;
    const bool was_read = extent == got || DosRead(file, block + got, extent - got, &rest) == NO_ERROR;
    if (!was_read || !describe_bmp_file(block, got + rest, out)) {
        DosFreeMem(block);
        return nullptr;
    }
    return block;
}

}  // namespace

BmpStatedFields bmp_stated_fields(const BYTE* file, ULONG size) {
    if (file == nullptr) {
        return {};
    }
    return {field(file, size, kBmpPixelOffsetAt), field(file, size, kWidthAt), field(file, size, kHeightAt)};
}

std::int16_t bmp_low_16(std::int32_t v) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) & 0xFFFFu));
}

bool describe_bmp_file(BYTE* file, ULONG size, ViewedFile& out) {
    BITMAPHEADERINFO info;
    ULONG offset = 0;
    if (!check_bmp_file(file, size, size, info, offset)) {
        return false;
    }
    out.header = file + kBmpFileHeaderBytes;
    out.bits = file + offset;
    out.cx = bmp_low_16(info.cx);
    out.cy = bmp_low_16(info.cy);
    out.scans = info.cy;
    out.compressed = info.fCompressed != FALSE;
    return true;
}

ULONG bmp_view_extent(const BYTE* head, ULONG head_bytes, ULONG file_size) {
    BITMAPHEADERINFO info;
    ULONG offset = 0;
    if (!check_bmp_file(head, std::min(head_bytes, file_size), file_size, info, offset)) {
        return 0;
    }
    std::uint64_t end = 0;
    if (info.fCompressed) {
        // The header bounds the pels at 2^28: the bound stays below 2^33.
        const auto cx = static_cast<std::uint64_t>(info.cx), cy = static_cast<std::uint64_t>(info.cy);
        end = offset + kRleBytesPerPel * cx * cy + kRleBytesPerLine * cy + 2;
    } else {
        end = std::max(offset, kBmpFileHeaderBytes) + static_cast<std::uint64_t>(info.cbBits);
    }
    end = std::max<std::uint64_t>(end, kBmpHeadBytes);
    return static_cast<ULONG>(std::min<std::uint64_t>(end, file_size));
}

BYTE* read_viewed_file(const char* name, ViewedFile& out) {
    HFILE file = 0;
    ULONG action = 0;
    if (DosOpen(name, &file, &action, 0, FILE_ARCHIVED, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                OPEN_FLAGS_NOINHERIT | OPEN_SHARE_DENYWRITE | OPEN_ACCESS_READONLY, nullptr) != NO_ERROR) {
        return nullptr;
    }
    BYTE* const block = read_open_file(file, out);
    DosClose(file);
    return block;
}
