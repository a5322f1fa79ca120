// Base services: threads and priorities, named mutex semaphores, the critical
// section, sleeping, memory blocks and files.
#pragma once

#include "platform/api/types.h"

// ---- Error codes ------------------------------------------------------------
constexpr APIRET NO_ERROR = 0;
constexpr APIRET ERROR_INVALID_FUNCTION = 1;
constexpr APIRET ERROR_FILE_NOT_FOUND = 2;
constexpr APIRET ERROR_PATH_NOT_FOUND = 3;
constexpr APIRET ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr APIRET ERROR_ACCESS_DENIED = 5;
constexpr APIRET ERROR_INVALID_HANDLE = 6;
constexpr APIRET ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr APIRET ERROR_WRITE_FAULT = 29;
constexpr APIRET ERROR_READ_FAULT = 30;
constexpr APIRET ERROR_SHARING_VIOLATION = 32;
constexpr APIRET ERROR_OPEN_FAILED = 110;
constexpr APIRET ERROR_DISK_FULL = 112;
constexpr APIRET ERROR_INVALID_PARAMETER = 87;
constexpr APIRET ERROR_INVALID_ADDRESS = 487;
constexpr APIRET ERROR_DUPLICATE_NAME = 285;
constexpr APIRET ERROR_TOO_MANY_HANDLES = 290;
constexpr APIRET ERROR_NOT_OWNER = 288;
constexpr APIRET ERROR_SEM_OWNER_DIED = 105;
constexpr APIRET ERROR_TIMEOUT = 640;
constexpr APIRET ERROR_INVALID_THREADID = 309;
constexpr APIRET ERROR_TOO_MANY_THREADS = 164;
constexpr APIRET ERROR_THREAD_NOT_TERMINATED = 294;
constexpr APIRET ERROR_INVALID_PCLASS = 307;
constexpr APIRET ERROR_INVALID_SCOPE = 308;
constexpr APIRET ERROR_SEM_NOT_FOUND = 187;
constexpr APIRET ERROR_TOO_MANY_SEM_REQUESTS = 291;
constexpr APIRET ERROR_BUFFER_OVERFLOW = 111;
constexpr APIRET ERROR_FILE_TOO_LARGE = 223;  // ours: a size that a ULONG cannot hold, or the file may not reach

// ---- Threads ----------------------------------------------------------------
using PFNTHREAD = void (*)(ULONG ulThreadArg);

constexpr ULONG CREATE_READY = 0;
constexpr ULONG CREATE_SUSPENDED = 1;
constexpr ULONG STACK_SPARSE = 0;
constexpr ULONG STACK_COMMITTED = 2;

// Runs pfn(param) at once on a thread of its own; the stack is at least cbStack bytes.
APIRET DosCreateThread(PTID ptid, PFNTHREAD pfn, ULONG param, ULONG flag, ULONG cbStack);

constexpr ULONG PRTYS_PROCESS = 0;
constexpr ULONG PRTYS_PROCESSTREE = 1;
constexpr ULONG PRTYS_THREAD = 2;
constexpr ULONG PRTYC_NOCHANGE = 0;
constexpr ULONG PRTYC_IDLETIME = 1;
constexpr ULONG PRTYC_REGULAR = 2;
constexpr ULONG PRTYC_TIMECRITICAL = 3;
constexpr ULONG PRTYC_FOREGROUNDSERVER = 4;

// id 0: the calling thread.
APIRET DosSetPriority(ULONG scope, ULONG ulClass, LONG delta, ULONG PorTid);

constexpr ULONG DCWW_WAIT = 0;
constexpr ULONG DCWW_NOWAIT = 1;

APIRET DosWaitThread(PTID ptid, ULONG option);

constexpr ULONG EXIT_THREAD = 0;
constexpr ULONG EXIT_PROCESS = 1;

// EXIT_THREAD ends the calling thread (its entry does not return further).
void DosExit(ULONG action, ULONG result);
APIRET DosSleep(ULONG msec);

// ---- Mutex semaphores -------------------------------------------------------
constexpr ULONG DC_SEM_SHARED = 0x01;
constexpr ULONG SEM_INDEFINITE_WAIT = 0xFFFFFFFF;
constexpr ULONG SEM_IMMEDIATE_RETURN = 0;

// Names are process-wide ("\SEM32\..."); creating an existing name fails with
// ERROR_DUPLICATE_NAME.
APIRET DosCreateMutexSem(PCSZ pszName, PHMTX phmtx, ULONG flAttr, BOOL32 fState);
APIRET DosOpenMutexSem(PCSZ pszName, PHMTX phmtx);
APIRET DosCloseMutexSem(HMTX hmtx);
APIRET DosRequestMutexSem(HMTX hmtx, ULONG ulTimeout);
APIRET DosReleaseMutexSem(HMTX hmtx);
// The owner's process and thread (0 when not owned) and the request count.
APIRET DosQueryMutexSem(HMTX hmtx, PPID ppid, PTID ptid, PULONG pulCount);

// ---- Critical section -------------------------------------------------------
// One process-wide exclusion: while a thread holds it, no other thread enters.
APIRET DosEnterCritSec();
APIRET DosExitCritSec();

// ---- Memory -----------------------------------------------------------------
constexpr ULONG PAG_READ = 0x0001;
constexpr ULONG PAG_WRITE = 0x0002;
constexpr ULONG PAG_EXECUTE = 0x0004;
constexpr ULONG PAG_GUARD = 0x0008;
constexpr ULONG PAG_COMMIT = 0x0010;
constexpr ULONG OBJ_TILE = 0x0040;

// A committed block of cb bytes, every byte 0. The block knows its size.
APIRET DosAllocMem(PPVOID ppb, ULONG cb, ULONG flag);
APIRET DosFreeMem(PVOID pb);
// Our addition: the size of the block that holds p and the offset of p in it;
// ERROR_INVALID_ADDRESS when p lies in no live block.
APIRET DosQueryMemBlock(const void* p, PULONG pcbBlock, PULONG pulOffset);

// ---- Files ------------------------------------------------------------------
constexpr ULONG FILE_NORMAL = 0x0000;
constexpr ULONG FILE_READONLY = 0x0001;
constexpr ULONG FILE_ARCHIVED = 0x0020;

// Open actions (the "if exists" part in the low nibble, "if new" in the next).
constexpr ULONG OPEN_ACTION_FAIL_IF_EXISTS = 0x0000;
constexpr ULONG OPEN_ACTION_OPEN_IF_EXISTS = 0x0001;
constexpr ULONG OPEN_ACTION_REPLACE_IF_EXISTS = 0x0002;
constexpr ULONG OPEN_ACTION_FAIL_IF_NEW = 0x0000;
constexpr ULONG OPEN_ACTION_CREATE_IF_NEW = 0x0010;

// Open modes.
constexpr ULONG OPEN_ACCESS_READONLY = 0x0000;
constexpr ULONG OPEN_ACCESS_WRITEONLY = 0x0001;
constexpr ULONG OPEN_ACCESS_READWRITE = 0x0002;
constexpr ULONG OPEN_SHARE_DENYREADWRITE = 0x0010;
constexpr ULONG OPEN_SHARE_DENYWRITE = 0x0020;
constexpr ULONG OPEN_SHARE_DENYREAD = 0x0030;
constexpr ULONG OPEN_SHARE_DENYNONE = 0x0040;
constexpr ULONG OPEN_FLAGS_NOINHERIT = 0x0080;

// Actions reported back.
constexpr ULONG FILE_EXISTED = 1;
constexpr ULONG FILE_CREATED = 2;
constexpr ULONG FILE_TRUNCATED = 3;

struct EAOP2;
using PEAOP2 = EAOP2*;

APIRET DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute,
               ULONG fsOpenFlags, ULONG fsOpenMode, PEAOP2 peaop2);
APIRET DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual);
APIRET DosWrite(HFILE hFile, const void* pBuffer, ULONG cbWrite, PULONG pcbActual);
APIRET DosClose(HFILE hFile);
// Our addition: removes a file, for a writer that must not leave a partial one.
APIRET DosDelete(PCSZ pszFileName);

constexpr ULONG FIL_STANDARD = 1;

struct FDATE {
    USHORT value = 0;
};
struct FTIME {
    USHORT value = 0;
};
struct FILESTATUS3 {
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile = 0;       // the file's size
    ULONG cbFileAlloc = 0;
    ULONG attrFile = 0;
};
using PFILESTATUS3 = FILESTATUS3*;

APIRET DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf);
