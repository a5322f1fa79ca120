// The create-only writer on the platform's file services, and the errno
// value that each of their error codes stands for.
#include "files/new_file.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include "platform/api/dos.h"

namespace {

// The errno value for an error code of the file services, as they report
// the steps of a create-only write.
int errno_of(APIRET rc) {
    switch (rc) {
    case ERROR_OPEN_FAILED: return EEXIST;   // what fail-if-exists answers
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_ACCESS_DENIED: return EACCES;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY: return ENOMEM;
    case ERROR_DISK_FULL: return ENOSPC;
    case ERROR_FILE_TOO_LARGE: return EFBIG;
    case ERROR_SHARING_VIOLATION: return EBUSY;
    case ERROR_INVALID_PARAMETER: return EINVAL;
    default: return EIO;
    }
}

// Writes one piece, in writes of at most 1 GiB, each of which must go whole.
APIRET write_piece(HFILE file, const FilePiece& piece) {
    constexpr std::size_t kMost = std::size_t{1} << 30;
    const std::uint8_t* data = piece.data;
    std::size_t left = piece.size;
    while (left > 0) {
        const auto want = static_cast<ULONG>(std::min(left, kMost));
        ULONG moved = 0;
        const APIRET rc = DosWrite(file, data, want, &moved);
        if (rc != NO_ERROR) return rc;
        if (moved != want) return ERROR_WRITE_FAULT;
        data += want;
        left -= want;
    }
    return NO_ERROR;
}

}  // namespace

std::int32_t write_new_file(const char* path, std::span<const FilePiece> pieces, int* error) {
    int reason = 0;
    int* why = error != nullptr ? error : &reason;
    bool valid = path != nullptr && path[0] != '\0';
    std::uint64_t total = 0;
    for (const FilePiece& piece : pieces) {
        valid = valid && (piece.size == 0 || piece.data != nullptr);
        total += piece.size;
    }
    if (!valid) {
        *why = EINVAL;
        return 1;
    }
    // Create-if-new with fail-if-exists: an existing name, even a dangling
    // link, fails here and is left as it is.
    const auto initial = static_cast<ULONG>(std::min<std::uint64_t>(total, std::numeric_limits<ULONG>::max()));
    HFILE file = 0;
    ULONG action = 0;
    APIRET rc = DosOpen(path, &file, &action, initial, FILE_ARCHIVED,
                        OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS,
                        OPEN_FLAGS_NOINHERIT | OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_READWRITE, nullptr);
    if (rc != NO_ERROR) {
        *why = errno_of(rc);
        return 1;
    }
    // From here on the file is ours: a failure removes it, so no file
    // shorter than its header says is left behind.
    for (const FilePiece& piece : pieces) {
        if (rc == NO_ERROR) rc = write_piece(file, piece);
    }
    const APIRET closed = DosClose(file);
    if (rc == NO_ERROR) rc = closed;
    if (rc != NO_ERROR) {
        DosDelete(path);
        *why = errno_of(rc);
        return 1;
    }
    return 0;
}

std::int32_t write_new_file(const char* path, const std::vector<std::uint8_t>& bytes, int* error) {
    const FilePiece piece{bytes.data(), bytes.size()};
    return write_new_file(path, std::span<const FilePiece>(&piece, 1), error);
}
