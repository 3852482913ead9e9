// Linked into every program of the sanitizer tree (QUEXEL_SANITIZE) and nowhere else.
//
// Mesa's GLX opens its graphics driver (a *_dri.so of the drivers folder) the first time the
// program draws with OpenGL on X11, as the web engine's views do, and closes it again as the
// display connection closes at exit. The driver keeps the heap of the machine code it generates in
// a static variable for the life of the process and never frees it. Once the driver's pages are
// unmapped nothing refers to that heap any more, so LeakSanitizer reports it (two blocks, 112 bytes)
// from a module it can no longer name: no suppression can match such a report.
//
// So this dlclose stands in for the sanitizer's: a graphics driver stays loaded to the end of the
// process, where LeakSanitizer scans its statics as those of any other library; every other library
// is closed as before.
#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace {

bool isGraphicsDriver(void* handle)
{
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name)
        return false;
    constexpr char kFolder[] = "/dri/";
    constexpr char kSuffix[] = "_dri.so";
    const char* name = map->l_name;
    const std::size_t length = std::strlen(name);
    const std::size_t suffixLength = sizeof kSuffix - 1;
    return std::strstr(name, kFolder) && length > suffixLength && std::strcmp(name + length - suffixLength, kSuffix) == 0;
}

} // namespace

extern "C" int dlclose(void* handle) noexcept
{
    using Close = int (*)(void*);
    static const auto next = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "dlclose"));
    if (isGraphicsDriver(handle))
        return 0;
    return next(handle);
}
