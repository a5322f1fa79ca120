// The format of an information header as the bitmap calls read it, for a
// caller that must check a file before making a bitmap from it.
#include <cstdint>

#include "platform/api/gpi.h"
#include "platform/gpi/bmp_decode.h"

BOOL GpiQueryBitmapHeader(const void* pbmp, ULONG cbAvail, PBITMAPHEADERINFO pInfo) {
    if (!pbmp || !pInfo) return FALSE;
    *pInfo = BITMAPHEADERINFO{};
    bmp::Format f;
    if (!bmp::parse_header(static_cast<const std::uint8_t*>(pbmp), cbAvail, f)) return FALSE;
    pInfo->cbFix = f.header_size;
    // parse_header bounds the pels at 2^28, so both sizes fit a LONG.
    pInfo->cx = static_cast<LONG>(f.width);
    pInfo->cy = static_cast<LONG>(f.height);
    pInfo->cBitCount = static_cast<USHORT>(f.bit_count);
    pInfo->fTopDown = f.top_down ? TRUE : FALSE;
    const bool compressed = f.encoding == bmp::Encoding::rle8 || f.encoding == bmp::Encoding::rle4;
    pInfo->fCompressed = compressed ? TRUE : FALSE;
    if (!compressed) {
        // At most 2^28 pels of 32 bits plus 4 bytes of padding per row: below 2^32.
        pInfo->cbBits = static_cast<ULONG>(f.stride() * static_cast<std::uint64_t>(f.height));
    }
    return TRUE;
}
