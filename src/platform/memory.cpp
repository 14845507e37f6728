#include "platform/memory.h"

#include <malloc.h>

namespace kodiva {

void ReturnFreeMemoryToSystem() noexcept { malloc_trim(0); }

}  // namespace kodiva
