// The registry of resource modules and the look-ups by id that frames,
// dialogs and WinLoadString make in them.
#include <map>
#include <mutex>

#include "platform/win/resources.h"

namespace {

// Maps module handles to resource records that the registrant keeps owning. A look-up takes the
// lock only to find the module, then searches the matching vector unlocked, so a registered
// record's vectors must not change while other threads may read them.
std::mutex module_lock;
std::map<HMODULE, const ResourceModule*> modules;

// A linear search in which the first of several equal ids wins. The result points into the vector
// itself, so it dies when that vector grows or goes.
template <class T>
const T* find_id(const std::vector<T>& items, ULONG id) {
    for (const T& item : items)
        if (item.id == id) return &item;
    return nullptr;
}

}  // namespace

void WinRegisterModuleResources(HMODULE hmod, const ResourceModule* module) {
    std::lock_guard<std::mutex> g(module_lock);
    if (module)
        modules[hmod] = module;
    else
        modules.erase(hmod);
}

const ResourceModule* WinQueryModuleResources(HMODULE hmod) {
    std::lock_guard<std::mutex> g(module_lock);
    // find, not operator[], which would add a null entry for every unknown handle asked about.
    auto it = modules.find(hmod);
    return it == modules.end() ? nullptr : it->second;
}

const MenuTemplate* platform_find_menu(HMODULE hmod, ULONG id) {
    const ResourceModule* m = WinQueryModuleResources(hmod);
    return m ? find_id(m->menus, id) : nullptr;
}

const AcceleratorTable* platform_find_accelerators(HMODULE hmod, ULONG id) {
    const ResourceModule* m = WinQueryModuleResources(hmod);
    return m ? find_id(m->accelerators, id) : nullptr;
}

const StringResource* platform_find_string(HMODULE hmod, ULONG id) {
    const ResourceModule* m = WinQueryModuleResources(hmod);
    return m ? find_id(m->strings, id) : nullptr;
}

const DialogTemplate* platform_find_dialog(HMODULE hmod, ULONG id) {
    const ResourceModule* m = WinQueryModuleResources(hmod);
    return m ? find_id(m->dialogs, id) : nullptr;
}

const IconResource* platform_find_icon(HMODULE hmod, ULONG id) {
    const ResourceModule* m = WinQueryModuleResources(hmod);
    return m ? find_id(m->icons, id) : nullptr;
}
