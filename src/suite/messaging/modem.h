#pragma once
// SMS through a GSM modem on a serial device, and POST /api/kestro/sms/send, which chooses
// between the modem and the Mspace gateway.

#include <chrono>
#include <string>
#include <vector>

#include "api/routers.h"
#include "suite/json_store.h"

namespace kodiva {

class TKestroManager;

// The waits of one message's AT dialogue.
struct TModemTimings {
  std::chrono::milliseconds afterTextMode{300};
  std::chrono::milliseconds afterRecipient{350};
  // After Ctrl-Z: the modem's verdict is awaited this long (its usual delay plus the read time-out).
  std::chrono::milliseconds forVerdict{1500 + 3000};
  std::chrono::milliseconds writeLimit{3000};
};

enum class ModemOutcome { Sent, Refused, NoAnswer, CannotOpen };

// One message to one number: text mode, the recipient, the text and Ctrl-Z, then the verdict.
// Sent only on a final "OK" after the text; "ERROR" anywhere refuses it; silence is no answer.
ModemOutcome SendOneSms(const std::string& device, const std::string& phone, const std::string& message,
                        const TModemTimings& timings = {});

// A port as a device path: "ttyUSB0" is "/dev/ttyUSB0"; a path stays as it is.
std::string SerialDevicePath(const std::string& port);
// Recipients separated by commas, each trimmed; an item may be in double quotation marks.
std::vector<std::string> SplitRecipients(const std::string& recipients);

SuiteReply SendViaModem(TKestroManager& manager, const ordered_json& integrations, const std::string& port,
                        const std::string& recipients, const std::string& message);
SuiteReply HandleSmsSend(TKestroManager& manager, const ordered_json& body);

}  // namespace kodiva
