#pragma once
// Handing memory the program has freed back to the operating system.

namespace kodiva {

// After a large piece of work, so the idle process shrinks back to its idle size.
void ReturnFreeMemoryToSystem() noexcept;

}  // namespace kodiva
