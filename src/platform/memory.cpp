#include "platform/memory.h"

#include <malloc.h>

namespace kodiva {

void ReturnFreeMemoryToSystem() noexcept { malloc_trim(0); }

void KeepLargeBlocksOnTheirOwnPages() noexcept {
  // Setting the threshold at all turns off the allocator's habit of raising it.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kOwnPagesBlockBytes));
}

}  // namespace kodiva
