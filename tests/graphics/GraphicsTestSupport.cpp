/*
 * GuardedBytes maps whole pages plus one extra page that it makes inaccessible. Data() points so
 * that the requested bytes end exactly where that page begins.
 */
#include "tests/graphics/GraphicsTestSupport.h"

#include <sys/mman.h>
#include <unistd.h>

#include <stdexcept>

namespace vx::test {

GuardedBytes::GuardedBytes(size_t size) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // The size is rounded up to whole pages. With 4096-byte pages and size 5000, that is 2 data
    // pages, a 12288-byte mapping, the guard at offset 8192 and the data at 3192.
    const size_t dataPages = (size + page - 1) / page;
    FMappingSize = (dataPages + 1) * page;
    void* mapping = mmap(nullptr, FMappingSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) throw std::runtime_error("mmap failed");
    FMapping = static_cast<uint8_t*>(mapping);
    uint8_t* guard = FMapping + dataPages * page;
    if (mprotect(guard, page, PROT_NONE) != 0) throw std::runtime_error("mprotect failed");
    FData = guard - size;
}

GuardedBytes::~GuardedBytes() {
    munmap(FMapping, FMappingSize);
}

} // namespace vx::test
