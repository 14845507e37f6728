#pragma once
// Delivers the ledger's queued tenant SMS through the SMS path chosen in the integration
// settings: the GSM modem when it is the default SMS channel, else the SMS provider.

#include "api/routers.h"

namespace kodiva {

class TKestroManager;

// The manager must outlive the sender.
OutboxSender MakeOutboxSender(TKestroManager& manager);

}  // namespace kodiva
