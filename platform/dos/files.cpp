// Files on POSIX descriptors: opening with the program's open actions and
// sharing modes, reading, writing, closing, the size, and removal.
//
// Create-if-new with fail-if-exists is O_CREAT|O_EXCL, so an existing file is
// never touched. Deny-read-write is an exclusive non-blocking flock and
// deny-write a shared one; flock locks belong to open file descriptions, so a
// second open in the same process conflicts as one in another process does.
// Only regular files are opened: a pipe or device would block or lie about
// its size.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/api/dos.h"
#include "platform/faults.h"
#include "platform/handles.h"

namespace {

struct OpenFile {
    int fd = -1;
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
};

// Never destroyed: a thread may still write while the process exits.
HandleTable<OpenFile>& handles() {
    static auto* t = new HandleTable<OpenFile>(HandleKind::file);
    return *t;
}

std::shared_ptr<OpenFile> find(HFILE h) { return handles().get(h); }

// The program's own relative names are written ".\NAME"; every other name is
// a path as the file dialog gave it.
std::string native_name(PCSZ name) {
    std::string s = name;
    if (s.size() >= 2 && s[0] == '.' && s[1] == '\\') {
        for (char& c : s)
            if (c == '\\') c = '/';
    }
    return s;
}

APIRET open_error(int err, bool creating) {
    switch (err) {
    case EEXIST: return ERROR_OPEN_FAILED;  // fail-if-exists
    case ENOENT: return creating ? ERROR_PATH_NOT_FOUND : ERROR_OPEN_FAILED;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return ERROR_ACCESS_DENIED;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENAMETOOLONG: return ERROR_FILE_NOT_FOUND;
    default: return ERROR_OPEN_FAILED;
    }
}

APIRET transfer_error(int err, APIRET otherwise) {
    switch (err) {
    case EBADF: return ERROR_ACCESS_DENIED;  // the handle was not opened for this
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EFBIG: return ERROR_FILE_TOO_LARGE;  // the file may not grow that far
    default: return otherwise;
    }
}

// Packed dates and times of the file records: 2-second steps, years from 1980.
void pack_time(std::time_t t, FDATE& d, FTIME& tm) {
    struct tm local{};
    if (localtime_r(&t, &local) == nullptr || local.tm_year < 80) return;
    d.value = static_cast<USHORT>(local.tm_mday | ((local.tm_mon + 1) << 5) |
                                  (std::min(local.tm_year - 80, 127) << 9));
    tm.value = static_cast<USHORT>(local.tm_sec / 2 | (local.tm_min << 5) | (local.tm_hour << 11));
}

}  // namespace

APIRET DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute,
               ULONG fsOpenFlags, ULONG fsOpenMode, PEAOP2 peaop2) {
    (void)cbFile;  // the initial size is a hint: nothing is preallocated
    (void)peaop2;  // no extended attributes
    if (platform_take_fault("DosOpen")) return ERROR_OPEN_FAILED;
    if (pszFileName == nullptr || *pszFileName == '\0' || phf == nullptr) return ERROR_INVALID_PARAMETER;
    *phf = NULLHANDLE;

    const ULONG if_exists = fsOpenFlags & 0x0F;
    const ULONG if_new = fsOpenFlags & 0xF0;
    if (if_exists > OPEN_ACTION_REPLACE_IF_EXISTS || (if_new != 0 && if_new != OPEN_ACTION_CREATE_IF_NEW) ||
        (if_exists == OPEN_ACTION_FAIL_IF_EXISTS && if_new == OPEN_ACTION_FAIL_IF_NEW))
        return ERROR_INVALID_PARAMETER;
    const bool create = if_new == OPEN_ACTION_CREATE_IF_NEW;

    int access;
    switch (fsOpenMode & 0x07) {
    case OPEN_ACCESS_READONLY: access = O_RDONLY; break;
    case OPEN_ACCESS_WRITEONLY: access = O_WRONLY; break;
    case OPEN_ACCESS_READWRITE: access = O_RDWR; break;
    default: return ERROR_INVALID_PARAMETER;
    }
    int lock_kind;
    switch (fsOpenMode & 0x70) {
    case OPEN_SHARE_DENYREADWRITE:
    case OPEN_SHARE_DENYREAD: lock_kind = LOCK_EX; break;
    case OPEN_SHARE_DENYWRITE: lock_kind = LOCK_SH; break;
    case OPEN_SHARE_DENYNONE: lock_kind = 0; break;
    default: return ERROR_INVALID_PARAMETER;
    }

    const std::string name = native_name(pszFileName);
    // O_NONBLOCK keeps a pipe from blocking the open; it is cleared below for
    // the regular file that is all we accept. Truncation waits for the lock.
    const int base = access | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    const mode_t mode = (ulAttribute & FILE_READONLY) ? 0444 : 0666;
    int fd = -1;
    bool created = false;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        if (create) {
            fd = ::open(name.c_str(), base | O_CREAT | O_EXCL, mode);
            if (fd >= 0) {
                created = true;
                break;
            }
            if (errno != EEXIST) return open_error(errno, true);
            if (if_exists == OPEN_ACTION_FAIL_IF_EXISTS) return ERROR_OPEN_FAILED;
        }
        fd = ::open(name.c_str(), base);
        if (fd < 0 && !(create && errno == ENOENT)) return open_error(errno, false);
        // ENOENT while creating: removed between the two opens; try again.
    }
    if (fd < 0) return ERROR_OPEN_FAILED;

    auto file = std::make_shared<OpenFile>();
    file->fd = fd;  // closed by the record on every failure below
    // A file this call created and cannot hand out is removed again: a
    // failed open leaves nothing behind.
    const auto fail = [&](APIRET rc) {
        if (created) ::unlink(name.c_str());
        return rc;
    };

    struct stat st{};
    if (::fstat(fd, &st) != 0) return fail(ERROR_OPEN_FAILED);
    if (!S_ISREG(st.st_mode)) return fail(ERROR_ACCESS_DENIED);
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl == -1 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) == -1) return fail(ERROR_OPEN_FAILED);

    if (lock_kind != 0) {
        int rc;
        do rc = ::flock(fd, lock_kind | LOCK_NB);
        while (rc != 0 && errno == EINTR);
        if (rc != 0) return fail(errno == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : ERROR_ACCESS_DENIED);
        // Another opener can take the lock between the creation and here.
        if (platform_take_fault("DosOpen lock")) return fail(ERROR_SHARING_VIOLATION);
    }

    ULONG action = created ? FILE_CREATED : FILE_EXISTED;
    if (!created && if_exists == OPEN_ACTION_REPLACE_IF_EXISTS) {
        if (::ftruncate(fd, 0) != 0) return open_error(errno, false);
        action = FILE_TRUNCATED;
    }

    *phf = handles().add(std::move(file));
    if (pulAction) *pulAction = action;
    return NO_ERROR;
}

APIRET DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual) {
    if (pcbActual) *pcbActual = 0;
    if (platform_take_fault("DosRead")) return ERROR_READ_FAULT;
    auto file = find(hFile);
    if (!file) return ERROR_INVALID_HANDLE;
    if (pBuffer == nullptr && cbRead > 0) return ERROR_INVALID_PARAMETER;
    auto* p = static_cast<char*>(pBuffer);
    ULONG done = 0;
    APIRET rc = NO_ERROR;
    while (done < cbRead) {
        const ssize_t n = ::read(file->fd, p + done, cbRead - done);
        if (n > 0) {
            done += static_cast<ULONG>(n);
        } else if (n == 0) {
            break;  // end of file
        } else if (errno != EINTR) {
            rc = transfer_error(errno, ERROR_READ_FAULT);
            break;
        }
    }
    if (pcbActual) *pcbActual = done;
    return rc;
}

APIRET DosWrite(HFILE hFile, const void* pBuffer, ULONG cbWrite, PULONG pcbActual) {
    if (pcbActual) *pcbActual = 0;
    if (platform_take_fault("DosWrite")) return ERROR_WRITE_FAULT;
    auto file = find(hFile);
    if (!file) return ERROR_INVALID_HANDLE;
    if (pBuffer == nullptr && cbWrite > 0) return ERROR_INVALID_PARAMETER;
    const auto* p = static_cast<const char*>(pBuffer);
    ULONG done = 0;
    APIRET rc = NO_ERROR;
    // A write that stops short (a full disk) reports an error, so a caller
    // that looks only at the code does not take a truncated file for whole.
    while (done < cbWrite) {
        const ssize_t n = ::write(file->fd, p + done, cbWrite - done);
        if (n > 0) {
            done += static_cast<ULONG>(n);
        } else if (n == 0) {
            rc = ERROR_WRITE_FAULT;
            break;
        } else if (errno != EINTR) {
            rc = transfer_error(errno, ERROR_WRITE_FAULT);
            break;
        }
    }
    if (pcbActual) *pcbActual = done;
    return rc;
}

APIRET DosClose(HFILE hFile) {
    if (platform_take_fault("DosClose")) return ERROR_INVALID_HANDLE;
    const std::shared_ptr<OpenFile> file = handles().remove(hFile);
    if (!file) return ERROR_INVALID_HANDLE;
    // While another thread still reads or writes through it, the descriptor
    // closes when that call ends; otherwise close now and report what close says.
    if (file.use_count() > 1) return NO_ERROR;
    const int fd = file->fd;
    file->fd = -1;
    if (::close(fd) != 0 && errno != EINTR) return ERROR_WRITE_FAULT;
    return NO_ERROR;
}

APIRET DosDelete(PCSZ pszFileName) {
    if (platform_take_fault("DosDelete")) return ERROR_ACCESS_DENIED;
    if (pszFileName == nullptr || *pszFileName == '\0') return ERROR_INVALID_PARAMETER;
    const std::string name = native_name(pszFileName);
    struct stat st{};
    if (::lstat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
    if (::unlink(name.c_str()) == 0) return NO_ERROR;
    switch (errno) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    default: return ERROR_ACCESS_DENIED;
    }
}

APIRET DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf) {
    if (platform_take_fault("DosQueryFileInfo")) return ERROR_INVALID_HANDLE;
    auto file = find(hf);
    if (!file) return ERROR_INVALID_HANDLE;
    if (ulInfoLevel != FIL_STANDARD || pInfo == nullptr) return ERROR_INVALID_PARAMETER;
    if (cbInfoBuf < sizeof(FILESTATUS3)) return ERROR_BUFFER_OVERFLOW;
    struct stat st{};
    if (::fstat(file->fd, &st) != 0) return ERROR_ACCESS_DENIED;
    if (static_cast<unsigned long long>(st.st_size) > 0xFFFFFFFFull) return ERROR_FILE_TOO_LARGE;
    FILESTATUS3 info;
    pack_time(st.st_mtime, info.fdateCreation, info.ftimeCreation);  // no birth time: the last change
    pack_time(st.st_atime, info.fdateLastAccess, info.ftimeLastAccess);
    pack_time(st.st_mtime, info.fdateLastWrite, info.ftimeLastWrite);
    info.cbFile = static_cast<ULONG>(st.st_size);
    const unsigned long long alloc = static_cast<unsigned long long>(st.st_blocks) * 512;
    info.cbFileAlloc = alloc > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ULONG>(alloc);
    info.attrFile = (st.st_mode & S_IWUSR) ? FILE_NORMAL : FILE_READONLY;
    std::memcpy(pInfo, &info, sizeof info);
    return NO_ERROR;
}
