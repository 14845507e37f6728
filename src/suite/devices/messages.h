/*
 * Holds the fixed wording that the printer, cash drawer and modem code puts into replies, status
 * fields and the test page, with small functions where a printer, port or tool output must be
 * inserted.
 */
#pragma once
// Every sentence and fixed text of the devices (printers, the cash drawer, modem probing) in one place.

#include <string>

namespace kodiva::devices_msg {

inline constexpr const char* kTestPageTitleSuffix = " — Hardware Printer Test";
// Stands on the test page when no printer is named; the next text fills the same gap in the reply
// after a job.
inline constexpr const char* kSystemDefault = "System Default";
inline constexpr const char* kSystemDefaultPrinter = "System Default Printer";
inline constexpr const char* kTestPageVerified = "Hardware printer communication verified!";
inline constexpr const char* kTestPageCredit = "Printed by Kodiva, made by Kodiva Software, Nairobi.";
inline constexpr const char* kTestPageWebsite = "https://kodiva.co.ke";
inline constexpr const char* kNoActivePrinterQueue = "No active printer queue";
inline std::string PrintSent(const std::string& printer) { return "Sent print job cleanly to " + printer + "."; }
// The output is what lp wrote, or kNoActivePrinterQueue when it wrote nothing, so the brackets are
// not left empty.
inline std::string PrintFailed(const std::string& output) {
  return "Printer spooler could not dispatch job (" + output +
         "). Check that a printer is connected and online.";
}

inline constexpr const char* kPrinterReady = "Ready";
inline constexpr const char* kPrinterOffline = "Offline";
inline std::string SerialModemModel(const std::string& port) { return "Serial / USB GSM Modem (" + port + ")"; }
inline constexpr const char* kModemReady = "Ready";

}  // namespace kodiva::devices_msg
