// Linked into every program of the sanitizer tree (QUEXEL_SANITIZE) and nowhere else.
//
// The web engine library deletes one of its own objects through a type smaller than the one it
// allocated (88 bytes allocated, 24 given to the sized delete) whenever a page that has loaded
// anything is destroyed: a plain program that shows one page and deletes it gets the same
// new-delete-type-mismatch report, with the profile and the application still alive, so no order
// of ours avoids it. Outside AddressSanitizer the sized delete ignores the size and frees the
// block whole, so nothing is lost or corrupted. AddressSanitizer has no suppression for this kind
// of report, and turning the check off would turn it off for our code too.
//
// So this sized delete stands in for the sanitizer's: a delete called from the web engine
// library's own code goes to the unsized delete (every other check of the free stays: double
// free, wrong kind of allocation, later use); every other call goes on to the sanitizer's sized
// delete unchanged.
#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

struct CodeRange
{
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
};

constexpr const char* kLibrary = "/libQt6WebEngineCore.so";

int findLibraryCode(dl_phdr_info* info, std::size_t, void* data)
{
    if (!info->dlpi_name || !std::strstr(info->dlpi_name, kLibrary))
        return 0;
    auto* range = static_cast<CodeRange*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X))
            continue;
        const std::uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
        const std::uintptr_t end = begin + segment.p_memsz;
        if (!range->begin || begin < range->begin)
            range->begin = begin;
        if (end > range->end)
            range->end = end;
    }
    return 1;
}

int readLoadCount(dl_phdr_info* info, std::size_t, void* data)
{
    *static_cast<unsigned long long*>(data) = info->dlpi_adds;
    return 1;
}

// The library comes with the program's web engine module, opened at the first web page, and stays
// until exit: once found its code is known for good. Until then the objects loaded are scanned
// again only when their count has grown.
CodeRange webEngineCode()
{
    static std::atomic<std::uintptr_t> begin{0};
    static std::atomic<std::uintptr_t> end{0};
    static std::atomic<unsigned long long> scannedLoads{0};
    if (const std::uintptr_t known = begin.load(std::memory_order_acquire))
        return {known, end.load(std::memory_order_relaxed)};
    unsigned long long loads = 0;
    dl_iterate_phdr(readLoadCount, &loads);
    if (loads == scannedLoads.load(std::memory_order_acquire))
        return {};
    CodeRange found;
    dl_iterate_phdr(findLibraryCode, &found);
    if (found.begin) {
        end.store(found.end, std::memory_order_relaxed);
        begin.store(found.begin, std::memory_order_release);
    }
    scannedLoads.store(loads, std::memory_order_release);
    return found;
}

using SizedDelete = void (*)(void*, std::size_t) noexcept;

SizedDelete sanitizerSizedDelete()
{
    static std::atomic<SizedDelete> next{nullptr};
    SizedDelete found = next.load(std::memory_order_acquire);
    if (!found) {
        found = reinterpret_cast<SizedDelete>(dlsym(RTLD_NEXT, "_ZdlPvm"));
        next.store(found, std::memory_order_release);
    }
    return found;
}

} // namespace

// Only the sized form is replaced; the unsized one stays the sanitizer's, which is the point.
#pragma GCC diagnostic ignored "-Wsized-deallocation"
void operator delete(void* pointer, std::size_t size) noexcept
{
    const auto caller = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    const CodeRange library = webEngineCode();
    if (caller >= library.begin && caller < library.end) {
        ::operator delete(pointer);
        return;
    }
    if (const SizedDelete next = sanitizerSizedDelete())
        next(pointer, size);
    else
        ::operator delete(pointer);
}
