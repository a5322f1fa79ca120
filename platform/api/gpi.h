// Graphics services: device contexts, presentation spaces, logical colour
// tables, bitmaps and their bits, bit-block transfer, mixes, boxes and pels.
//
// Coordinates are those of the window or bitmap: origin bottom-left, y up.
// Every drawing call clips to its surface; nothing is ever drawn outside.
#pragma once

#include "platform/api/types.h"

// ---- Device contexts --------------------------------------------------------
constexpr LONG OD_QUEUED = 2;
constexpr LONG OD_DIRECT = 5;
constexpr LONG OD_INFO = 6;
constexpr LONG OD_METAFILE = 7;
constexpr LONG OD_MEMORY = 8;

// Device-open data: an array of string pointers; the first is the logical
// address ("Display"), the second the driver name.
struct DEVOPENSTRUC {
    PSZ pszLogAddress = nullptr;
    PSZ pszDriverName = nullptr;
    PVOID pdriv = nullptr;
    PSZ pszDataType = nullptr;
    PSZ pszComment = nullptr;
    PSZ pszQueueProcName = nullptr;
    PSZ pszQueueProcParams = nullptr;
    PSZ pszSpoolerParams = nullptr;
    PSZ pszNetworkParams = nullptr;
};
using PDEVOPENDATA = PSZ*;

HDC DevOpenDC(HAB hab, LONG lType, PCSZ pszToken, LONG lCount, PDEVOPENDATA pdopData, HDC hdcComp);
BOOL DevCloseDC(HDC hdc);
BOOL DevQueryCaps(HDC hdc, LONG lStart, LONG lCount, PLONG alArray);

constexpr LONG CAPS_FAMILY = 0;
constexpr LONG CAPS_IO_CAPS = 1;
constexpr LONG CAPS_TECHNOLOGY = 2;
constexpr LONG CAPS_DRIVER_VERSION = 3;
constexpr LONG CAPS_WIDTH = 4;
constexpr LONG CAPS_HEIGHT = 5;
constexpr LONG CAPS_COLORS = 11;     // the number of colours the device shows

// ---- Presentation spaces ----------------------------------------------------
constexpr ULONG PU_ARBITRARY = 0x0004;
constexpr ULONG PU_PELS = 0x0008;
constexpr ULONG GPIT_NORMAL = 0x0000;
constexpr ULONG GPIT_MICRO = 0x1000;
constexpr ULONG GPIA_NOASSOC = 0x0000;
constexpr ULONG GPIA_ASSOC = 0x4000;

HPS GpiCreatePS(HAB hab, HDC hdc, PSIZEL psizlSize, ULONG flOptions);
BOOL GpiDestroyPS(HPS hps);
LONG GpiSavePS(HPS hps);                 // returns the saved level, 0 on error
BOOL GpiRestorePS(HPS hps, LONG lPSid);  // -1: the last saved level

// ---- Colours ----------------------------------------------------------------
constexpr LONG CLR_FALSE = -5;
constexpr LONG CLR_TRUE = -4;
constexpr LONG CLR_DEFAULT = -3;
constexpr LONG CLR_WHITE = -2;
constexpr LONG CLR_BLACK = -1;
constexpr LONG CLR_BACKGROUND = 0;
constexpr LONG CLR_NEUTRAL = 7;

constexpr LONG LCOLF_DEFAULT = 0;
constexpr LONG LCOLF_INDRGB = 1;
constexpr LONG LCOLF_CONSECRGB = 2;
constexpr LONG LCOLF_RGB = 3;

constexpr ULONG LCOL_RESET = 0x0001;
constexpr ULONG LCOL_PURECOLOR = 0x0004;

LONG GpiQueryLogColorTable(HPS hps, ULONG flOptions, LONG lStart, LONG lCount, PLONG alArray);
BOOL GpiCreateLogColorTable(HPS hps, ULONG flOptions, LONG lFormat, LONG lStart, LONG lCount,
                            PLONG alTable);
BOOL GpiSetColor(HPS hps, LONG lColor);   // an index into the window's logical colour table

// ---- Bitmaps ----------------------------------------------------------------
struct RGB2 {
    BYTE bBlue = 0;
    BYTE bGreen = 0;
    BYTE bRed = 0;
    BYTE fcOptions = 0;
};

// The 64-byte information header of bitmap files and of the bitmap calls.
struct BITMAPINFOHEADER2 {
    ULONG cbFix = 0;
    ULONG cx = 0;
    ULONG cy = 0;
    USHORT cPlanes = 0;
    USHORT cBitCount = 0;
    ULONG ulCompression = 0;
    ULONG cbImage = 0;
    ULONG cxResolution = 0;
    ULONG cyResolution = 0;
    ULONG cclrUsed = 0;
    ULONG cclrImportant = 0;
    USHORT usUnits = 0;
    USHORT usReserved = 0;
    USHORT usRecording = 0;
    USHORT usRendering = 0;
    ULONG cSize1 = 0;
    ULONG cSize2 = 0;
    ULONG ulColorEncoding = 0;
    ULONG ulIdentifier = 0;
};
static_assert(sizeof(BITMAPINFOHEADER2) == 64, "the information header is 64 bytes");
using PBITMAPINFOHEADER2 = BITMAPINFOHEADER2*;

// The header followed by its colour table (as many entries as the format needs).
struct BITMAPINFO2 : BITMAPINFOHEADER2 {
    RGB2 argbColor[1];
};
using PBITMAPINFO2 = BITMAPINFO2*;

constexpr ULONG BCA_UNCOMP = 0;
constexpr ULONG BCA_RLE8 = 1;
constexpr ULONG BCA_RLE4 = 2;
constexpr ULONG BCA_HUFFMAN1D = 3;
constexpr ULONG BCA_RLE24 = 4;
constexpr USHORT BRU_METRIC = 0;
constexpr USHORT BRA_BOTTOMUP = 0;
constexpr USHORT BRH_NOTHALFTONED = 0;
constexpr ULONG BCE_RGB = 0;

constexpr ULONG CBM_INIT = 0x0004;
constexpr HBITMAP HBM_ERROR = ~HBITMAP{0};   // GpiSetBitmap's failure

// Reports count values: planes, bits per pixel of each format, the preferred first.
BOOL GpiQueryDeviceBitmapFormats(HPS hps, LONG lCount, PLONG alArray);
// A bitmap of the size and format the header states. Headers of 12 bytes
// (16-bit sizes), 16 to 64 bytes, and the 40-, 52-, 56-, 108- and 124-byte
// headers of bitmap files (a negative height there: stored top row first);
// 1, 4, 8, 16, 24 or 32 bits, uncompressed, RLE8, RLE4 or bit fields.
// Refused (0): any other header, planes other than 1, a size of 0, more than
// 2^28 pels, a header reaching beyond the DosAllocMem block that holds it,
// or uncompressed bits larger than the rest of that block.
HBITMAP GpiCreateBitmap(HPS hps, PBITMAPINFOHEADER2 pbmpNew, ULONG flOptions, PBYTE pbInitData,
                        PBITMAPINFO2 pbmiInfoTable);
// Selects hbm into a memory presentation space; returns the bitmap selected before.
HBITMAP GpiSetBitmap(HPS hps, HBITMAP hbm);
BOOL GpiDeleteBitmap(HBITMAP hbm);
// Bits are handed over bottom row first (top row first for a top-down
// record), each row padded to 4 bytes, in the format of the information
// record and through its colour table; indices beyond the table are black.
// Both return the scan lines moved, 0 on failure; counts beyond the bitmap
// are clipped to it (a top-down record may give its negative height). A
// bitmap of 1, 4 or 8 bits keeps the indices it is given, so that
// GpiQueryBitmapBits returns them unchanged.
// Every read is bounded by the DosAllocMem block holding the pointer read
// from: bits cut short are set as far as they go; bits in no block while
// their record lies in one are refused. A pointer in no block is trusted to
// hold what its record states. GpiQueryBitmapBits answers 8-, 24- and 32-bit
// requests and sets cx and cy of the record.
LONG GpiSetBitmapBits(HPS hps, LONG lScanStart, LONG lScans, PBYTE pbBuffer, PBITMAPINFO2 pbmiInfoTable);
LONG GpiQueryBitmapBits(HPS hps, LONG lScanStart, LONG lScans, PBYTE pbBuffer, PBITMAPINFO2 pbmiInfoTable);

// Our addition: what GpiCreateBitmap would make of the information header at
// pbmp, of which cbAvail bytes may be read, without making anything. A
// viewer checks a file with it before trusting the sizes the file states.
struct BITMAPHEADERINFO {
    ULONG cbFix = 0;            // the header's size
    LONG cx = 0;                // width in pels, above 0
    LONG cy = 0;                // scan lines, above 0 (also for a top-down header)
    USHORT cBitCount = 0;
    BOOL fTopDown = FALSE;      // stored top row first
    BOOL fCompressed = FALSE;   // run-length encoded: the bits end where their data says
    ULONG cbBits = 0;           // bytes of uncompressed bits, rows padded to 4; 0 when compressed
};
using PBITMAPHEADERINFO = BITMAPHEADERINFO*;
// TRUE with *pInfo filled for a header GpiCreateBitmap accepts; FALSE for one
// it refuses whatever block holds it (unknown size or format, planes other
// than 1, no pels, too many, or a header longer than cbAvail).
BOOL GpiQueryBitmapHeader(const void* pbmp, ULONG cbAvail, PBITMAPHEADERINFO pInfo);

// ---- Drawing ----------------------------------------------------------------
constexpr LONG ROP_SRCCOPY = 0x00CC;
constexpr LONG ROP_SRCINVERT = 0x0066;
constexpr LONG ROP_DSTINVERT = 0x0055;
constexpr LONG ROP_ZERO = 0x0000;
constexpr LONG ROP_ONE = 0x00FF;

constexpr ULONG BBO_OR = 0;
constexpr ULONG BBO_AND = 1;
constexpr ULONG BBO_IGNORE = 2;

// Three points: target corners (inclusive, in any order) and the source's
// bottom-left; an unscaled copy. Four points: target and source rectangles
// (inclusive); a stretch in which each target pel takes the nearest source
// pel, sx = sx1 + floor((tx - tx1 + 0.5) * sw / tw) with sw and tw the
// widths (the same for y); a source of no width or height draws nothing.
// The source is a memory space's bitmap; only pels inside both are touched.
LONG GpiBitBlt(HPS hpsTarget, HPS hpsSource, LONG lCount, PPOINTL aptlPoints, LONG lRop, ULONG flOptions);

constexpr LONG FM_DEFAULT = 0;
constexpr LONG FM_OR = 1;
constexpr LONG FM_OVERPAINT = 2;
constexpr LONG FM_XOR = 4;
constexpr LONG FM_LEAVEALONE = 5;
constexpr LONG FM_INVERT = 12;

BOOL GpiSetMix(HPS hps, LONG lMixMode);
BOOL GpiMove(HPS hps, PPOINTL pptlPoint);

constexpr LONG DRO_FILL = 1;
constexpr LONG DRO_OUTLINE = 2;
constexpr LONG DRO_OUTLINEFILL = 3;

// A box from the current position to pptlPoint; returns GPI_OK or GPI_ERROR.
// Each pel of an outline is drawn once, so an inverted outline drawn twice
// leaves the pels as they were; equal corners make one pel.
LONG GpiBox(HPS hps, LONG lControl, PPOINTL pptlPoint, LONG lHRound, LONG lVRound);
// One pel at pptlPoint in the current colour and mix; GPI_OK, also for a point
// outside (nothing is drawn there), GPI_ERROR for a bad space.
LONG GpiSetPel(HPS hps, PPOINTL pptlPoint);
// The colour index (memory bitmaps) or RGB value (windows) at a point; GPI_ALTERROR if none.
LONG GpiQueryPel(HPS hps, PPOINTL pptlPoint);

constexpr LONG GPI_ERROR = 0;
constexpr LONG GPI_OK = 1;
constexpr LONG GPI_ALTERROR = -1;
