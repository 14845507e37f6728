#pragma once
// Handing memory the program has freed back to the operating system.

#include <cstddef>

namespace kodiva {

// After a large piece of work, so the idle process shrinks back to its idle size.
void ReturnFreeMemoryToSystem() noexcept;

// Blocks of at least this size get pages of their own, returned the moment they are freed.
inline constexpr std::size_t kOwnPagesBlockBytes = 256 * 1024;

// Keeps large blocks (request bodies, reply documents) on pages of their own for the life
// of the process. Otherwise the allocator, having freed one large body, keeps every later
// block up to that size in the per-thread pools, where freed memory stays resident.
void KeepLargeBlocksOnTheirOwnPages() noexcept;

}  // namespace kodiva
