#pragma once
// Support requests, provider requests and error reports, sent to the suite server. Tickets
// are also kept in the tickets file, so one written while offline is sent by a later sync
// cycle and the Support screen can list them.

#include "api/routers.h"
#include "suite/json_store.h"

namespace kodiva {

class TKestroManager;

// POST /api/kestro/support-ticket: {"ok":true,"synced":S,"ticketRef":R}, or a refusal (200).
SuiteReply SubmitSupportTicket(TKestroManager& manager, const ordered_json& body);
// POST /api/kestro/provider-request: a ticket asking for a message provider, or 422.
SuiteReply SubmitProviderRequest(TKestroManager& manager, const ordered_json& body);
// POST /api/kestro/error-report: {"ok":true,"sent":S,"message":M}; never stored.
SuiteReply SubmitErrorReport(TKestroManager& manager, const ordered_json& body);

// The first step of a sync cycle: sends every kept ticket not yet received by the suite
// server. The suite lock is held only while the file is read and while it is written back,
// never during a send; the write-back marks the sent tickets in the file as it is then, so a
// ticket the route adds meanwhile stays.
void RunTicketPass(TKestroManager& manager);

}  // namespace kodiva
