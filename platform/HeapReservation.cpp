#include "platform/HeapReservation.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

constexpr qint64 kLargest = qint64(1) << 30;
constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
// The C library's own pad, which it uses again once the reservation ends.
constexpr int kDefaultTopPad = 128 * 1024;
// Below the size the C library maps on its own instead of taking from the heap.
constexpr std::size_t kGrowingAllocation = 64 * 1024;

} // namespace

HeapReservation::HeapReservation(qint64 bytes)
{
#ifdef __GLIBC__
    if (bytes <= 0)
        return;
    const int pad = int(std::min(bytes, kLargest));
    auto* const start = static_cast<char*>(sbrk(0));
    if (mallopt(M_TOP_PAD, pad) != 1)
        return;
    m_padded = true;
    // The heap grows when its free room at the top runs out, then by the pad at once; a few
    // blocks from the heap bring that about.
    void* blocks[64] = {};
    char* end = start;
    for (void*& block : blocks) {
        block = std::malloc(kGrowingAllocation);
        end = static_cast<char*>(sbrk(0));
        if (!block || end - start >= pad)
            break;
    }
    if (end > start) {
        const auto from = (reinterpret_cast<std::uintptr_t>(start) + kHugePage - 1) & ~(kHugePage - 1);
        const auto to = reinterpret_cast<std::uintptr_t>(end) & ~(kHugePage - 1);
        // Refused where huge pages are off: the heap then stays in small pages, as before.
        if (to > from)
            madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    }
    for (void* block : blocks)
        std::free(block);
#else
    Q_UNUSED(bytes);
#endif
}

HeapReservation::~HeapReservation()
{
#ifdef __GLIBC__
    if (m_padded)
        mallopt(M_TOP_PAD, kDefaultTopPad);
#endif
}
