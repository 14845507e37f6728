#pragma once
// The cloud vault's routes of the suite router: list, restore and delete the copies kept
// in the vault for this installation's account.

#include "suite/suite_router.h"

namespace kodiva {

SuiteReply VaultStatusRoute(const SuiteCall& call);
SuiteReply VaultRestoreRoute(const SuiteCall& call);
SuiteReply VaultDeleteRoute(const SuiteCall& call);

}  // namespace kodiva
