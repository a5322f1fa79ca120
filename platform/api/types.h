// Basic types of the platform API: integers, handles, message parameters and
// the small records that every family of services shares.
//
// The program is written against the window system and base services of a
// 1990s desktop; this layer provides them on Linux under their original
// names. Handles are opaque numbers: only the platform that made one can tell
// what it stands for, and a stale or foreign handle is refused, never followed.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = std::uint8_t;
using CHAR = char;
using UCHAR = unsigned char;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using BOOL = std::int32_t;     // TRUE or FALSE
using BOOL32 = std::int32_t;
using APIRET = ULONG;          // 0 means success, anything else is an error code

using PBYTE = BYTE*;
using PCH = char*;
using PSZ = char*;
using PCSZ = const char*;
using PVOID = void*;
using PPVOID = void**;
using PLONG = LONG*;
using PULONG = ULONG*;
using PUSHORT = USHORT*;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// Handles: 0 is "no object".
using LHANDLE = std::uint64_t;
using HAB = LHANDLE;      // anchor block
using HMQ = LHANDLE;      // message queue
using HWND = LHANDLE;     // window
using HPS = LHANDLE;      // presentation space
using HDC = LHANDLE;      // device context
using HBITMAP = LHANDLE;  // bitmap
using HMODULE = LHANDLE;  // resource module; 0 is the program's own
using HPOINTER = LHANDLE; // icon or pointer
using HSWITCH = LHANDLE;  // task-list entry
using HMTX = LHANDLE;     // mutex semaphore
using HFILE = LHANDLE;    // open file
using HPROGRAM = LHANDLE;
using PHWND = HWND*;
using PHMTX = HMTX*;
using PHFILE = HFILE*;

constexpr LHANDLE NULLHANDLE = 0;

using TID = ULONG;  // thread id: the main thread is 1, others count from 2
using PID = ULONG;  // process id
using PTID = TID*;
using PPID = PID*;

// Message parameters and results carry a pointer-sized value.
using MPARAM = void*;
using MRESULT = void*;
using PFNWP = MRESULT (*)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

constexpr MPARAM MPVOID = nullptr;

inline MPARAM MPFROMLONG(ULONG l) { return reinterpret_cast<MPARAM>(static_cast<std::uintptr_t>(l)); }
inline MPARAM MPFROMSHORT(USHORT s) { return MPFROMLONG(s); }
inline MPARAM MPFROM2SHORT(USHORT lo, USHORT hi) {
    return MPFROMLONG(static_cast<ULONG>(lo) | (static_cast<ULONG>(hi) << 16));
}
inline MPARAM MPFROMP(const void* p) { return const_cast<void*>(p); }
inline MPARAM MPFROMHWND(HWND h) { return reinterpret_cast<MPARAM>(static_cast<std::uintptr_t>(h)); }
inline ULONG LONGFROMMP(MPARAM mp) { return static_cast<ULONG>(reinterpret_cast<std::uintptr_t>(mp)); }
inline USHORT SHORT1FROMMP(MPARAM mp) { return static_cast<USHORT>(LONGFROMMP(mp) & 0xFFFF); }
inline USHORT SHORT2FROMMP(MPARAM mp) { return static_cast<USHORT>(LONGFROMMP(mp) >> 16); }
inline void* PVOIDFROMMP(MPARAM mp) { return mp; }
inline HWND HWNDFROMMP(MPARAM mp) { return static_cast<HWND>(reinterpret_cast<std::uintptr_t>(mp)); }

inline MRESULT MRFROMLONG(ULONG l) { return reinterpret_cast<MRESULT>(static_cast<std::uintptr_t>(l)); }
inline MRESULT MRFROMSHORT(USHORT s) { return MRFROMLONG(s); }
inline MRESULT MRFROM2SHORT(USHORT lo, USHORT hi) {
    return MRFROMLONG(static_cast<ULONG>(lo) | (static_cast<ULONG>(hi) << 16));
}
inline ULONG LONGFROMMR(MRESULT mr) { return static_cast<ULONG>(reinterpret_cast<std::uintptr_t>(mr)); }
inline USHORT SHORT1FROMMR(MRESULT mr) { return static_cast<USHORT>(LONGFROMMR(mr) & 0xFFFF); }
inline USHORT SHORT2FROMMR(MRESULT mr) { return static_cast<USHORT>(LONGFROMMR(mr) >> 16); }

// Points and rectangles in window coordinates: origin at the bottom-left
// corner, y upward. Both corners of a rectangle given to a Gpi call are
// inclusive; a window rectangle's xRight and yTop are exclusive.
struct POINTL {
    LONG x = 0;
    LONG y = 0;
};
using PPOINTL = POINTL*;

struct RECTL {
    LONG xLeft = 0;
    LONG yBottom = 0;
    LONG xRight = 0;
    LONG yTop = 0;
};
using PRECTL = RECTL*;

struct SIZEL {
    LONG cx = 0;
    LONG cy = 0;
};
using PSIZEL = SIZEL*;

// A queued message.
struct QMSG {
    HWND hwnd = 0;
    ULONG msg = 0;
    MPARAM mp1 = nullptr;
    MPARAM mp2 = nullptr;
    ULONG time = 0;
    POINTL ptl;
    ULONG reserved = 0;
};
using PQMSG = QMSG*;
