#pragma once
// The suite server's route handlers; ServerRoutes() lists them.

#include "suite_server/server_routes.h"

namespace kodiva::suite_host {

// GET /api/suite/{app}/update-manifest?os=OS&current=V
void UpdateManifest(const TServerCall& call, HttpResponse& response);
// GET /api/suite/{app}/download/{os}/{version}: the published file's bytes.
void DownloadRelease(const TServerCall& call, HttpResponse& response);
// POST /api/suite/support-ticket
void SupportTicket(const TServerCall& call, HttpResponse& response);
// POST /api/suite/error-report
void ErrorReport(const TServerCall& call, HttpResponse& response);
// POST /api/suite/{app}/cloud-backup/upload, /status, /download/{id}, /delete/{id}: the cloud
// vault, for the account and password the request's proof stands for.
void VaultUpload(const TServerCall& call, HttpResponse& response);
void VaultList(const TServerCall& call, HttpResponse& response);
void VaultDownload(const TServerCall& call, HttpResponse& response);
void VaultDelete(const TServerCall& call, HttpResponse& response);
// POST /api/suite/{app}/cloud-sync/push: a desktop's state in, its team's queued actions out.
void TeamRoomPush(const TServerCall& call, HttpResponse& response);
// POST /api/suite/{app}/rooms/{code}/open: the room as its members see it.
void TeamRoomOpen(const TServerCall& call, HttpResponse& response);
// POST /api/suite/{app}/rooms/{code}/queue: a member's action for the office computer.
void TeamRoomQueue(const TServerCall& call, HttpResponse& response);
// GET /rooms/{code}, /rooms/assets/room.js, /rooms/assets/room.css: the room page for phones.
void TeamRoomPage(const TServerCall& call, HttpResponse& response);
void TeamRoomScript(const TServerCall& call, HttpResponse& response);
void TeamRoomStyle(const TServerCall& call, HttpResponse& response);
// GET /health
void Health(const TServerCall& call, HttpResponse& response);

// 200 with {"ok": true} followed by the members.
void SendOk(ordered_json members, HttpResponse& response);

// The path's "{app}" segment; TInvalidInput unless it is an app slug.
std::string AppOf(const TServerCall& call);

// The request's body as a JSON object; TInvalidInput otherwise.
nlohmann::ordered_json BodyObject(const InboundRequest& request);

}  // namespace kodiva::suite_host
