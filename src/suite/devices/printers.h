#pragma once
// Printers and the cash drawer on CUPS: detection with lpstat (with the serial modems
// probed beside them) into the hardware snapshot, text jobs and the test page through lp,
// and the drawer's pulse as a raw job.

#include <string>
#include <vector>

#include "api/routers.h"
#include "suite/json_store.h"

namespace kodiva {

class TKestroManager;

inline constexpr int kPrinterToolLimitMs = 8000;

// The printers lpstat lists (its "-d", "-p" and "-v" lines, in the C locale), as snapshot
// printer objects: name, port, isDefault, status.
ordered_json ParsePrinters(const std::string& lpstatOutput);
// The page printed when a job has no content; lines end in CR LF.
std::string TestPageText(const std::string& appName, const std::string& title, const std::string& machineId,
                         const std::string& printer, const std::string& timestamp);

// GET or POST /api/kestro/hardware/scan; the modems are probed on the given serial devices.
SuiteReply ScanHardware(TKestroManager& manager, const std::vector<std::string>& serialDevices);
SuiteReply ScanHardware(TKestroManager& manager);
// POST /api/kestro/hardware/print.
SuiteReply PrintText(TKestroManager& manager, const ordered_json& request);
// POST /api/kestro/hardware/cash-drawer.
SuiteReply OpenCashDrawer(TKestroManager& manager, const ordered_json& request);

}  // namespace kodiva
