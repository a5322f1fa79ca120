// Memory blocks: committed, zero-filled, and each knows its size.
//
// Every live block is recorded by its start address, so a pointer anywhere
// into a block finds that block and its size; the bitmap calls bound their
// reads of a caller's buffer this way. Freeing a pointer that is not the start
// of a live block is refused and frees nothing.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/api/dos.h"
#include "platform/faults.h"

namespace {

struct BlockTable {
    std::mutex lock;
    std::map<std::uintptr_t, ULONG> blocks;  // start -> size
};

// Never destroyed: a thread still running at process exit may free a block.
BlockTable& table() {
    static BlockTable* t = new BlockTable;
    return *t;
}

}  // namespace

APIRET DosAllocMem(PPVOID ppb, ULONG cb, ULONG flag) {
    (void)flag;  // every block is committed, readable and writable
    if (ppb == nullptr) return ERROR_INVALID_PARAMETER;
    *ppb = nullptr;
    if (cb == 0) return ERROR_INVALID_PARAMETER;
    if (platform_take_fault("DosAllocMem")) return ERROR_NOT_ENOUGH_MEMORY;
    void* p = std::calloc(1, cb);
    if (p == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
    auto& t = table();
    {
        std::lock_guard<std::mutex> g(t.lock);
        t.blocks[reinterpret_cast<std::uintptr_t>(p)] = cb;
    }
    *ppb = p;
    return NO_ERROR;
}

APIRET DosFreeMem(PVOID pb) {
    if (platform_take_fault("DosFreeMem")) return ERROR_INVALID_ADDRESS;
    auto& t = table();
    {
        std::lock_guard<std::mutex> g(t.lock);
        auto it = t.blocks.find(reinterpret_cast<std::uintptr_t>(pb));
        if (pb == nullptr || it == t.blocks.end()) return ERROR_INVALID_ADDRESS;
        t.blocks.erase(it);
    }
    std::free(pb);
    return NO_ERROR;
}

APIRET DosQueryMemBlock(const void* p, PULONG pcbBlock, PULONG pulOffset) {
    if (platform_take_fault("DosQueryMemBlock")) return ERROR_INVALID_ADDRESS;
    const auto a = reinterpret_cast<std::uintptr_t>(p);
    auto& t = table();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.blocks.upper_bound(a);  // the first block starting after p
    if (p == nullptr || it == t.blocks.begin()) return ERROR_INVALID_ADDRESS;
    --it;
    if (a - it->first >= it->second) return ERROR_INVALID_ADDRESS;
    if (pcbBlock) *pcbBlock = it->second;
    if (pulOffset) *pulOffset = static_cast<ULONG>(a - it->first);
    return NO_ERROR;
}
