#pragma once
// POST /api/kestro/messaging/send: one message to one recipient by SMS, e-mail or
// WhatsApp, through the provider chosen in the request or the integration settings.

#include "api/routers.h"
#include "suite/json_store.h"

namespace kodiva {

class TKestroManager;

SuiteReply HandleMessagingSend(TKestroManager& manager, const ordered_json& body);

}  // namespace kodiva
