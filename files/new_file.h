// Writing a file that must be new: the one create-only path by which the
// program and quorva-render put a picture on disk, through the platform's
// file services.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// One stretch of bytes of a file to write.
struct FilePiece {
    const std::uint8_t* data;
    std::size_t size;
};

// Writes the pieces, in order, into a file that this call creates: never over
// a file that exists (of any kind, a dangling link included). Returns 0 when
// every byte was written and the file closed; 1 otherwise, with the reason as
// an errno value in *error when error is not null.
//
// The file is made by DosOpen with create-if-new and fail-if-exists, the
// size of all pieces as its initial size, read-write access and no sharing.
// Each piece goes in one DosWrite (a piece above 1 GiB in writes of 1 GiB);
// the first write that reports an error or moves fewer bytes than asked ends
// the writing. The file is closed in any case, and a file it created but
// could not finish (a failed write or close) is removed with DosDelete, so a
// failure leaves nothing behind.
//
// The reasons: EINVAL for a missing name or a piece without data, EEXIST for
// a name that is taken, ENOENT for a folder that is not there, EACCES, ENOSPC,
// EFBIG (the file may not grow that far), EMFILE, ENOMEM, EBUSY (another
// opener took the new file first), EIO for any other failure of a write or
// the close.
std::int32_t write_new_file(const char* path, std::span<const FilePiece> pieces,
                            int* error = nullptr);
std::int32_t write_new_file(const char* path, const std::vector<std::uint8_t>& bytes,
                            int* error = nullptr);
