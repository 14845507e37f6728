#pragma once
// Finding GSM modems: every serial device is asked "AT" within a bounded time, and one that
// answers OK is asked its model (AT+GMM) and its IMEI (AT+CGSN).

#include <optional>
#include <string>
#include <vector>

#include "suite/json_store.h"

namespace kodiva {

// The serial devices that may hold a modem: /dev/ttyUSB*, /dev/ttyACM*, /dev/ttyS*.
std::vector<std::string> SerialDeviceCandidates();
// The snapshot's modem objects (model, port, imei, status) for the devices that answered.
ordered_json ProbeModems(const std::vector<std::string>& devices);

// The first 15 digits in a row of an AT+CGSN answer; empty when there is no such run.
std::string ImeiFromAnswer(const std::string& answer);
// The model from an AT+GMM answer without the echo, "OK" and line breaks; empty when it holds ERROR.
std::string ModelFromAnswer(const std::string& answer);

}  // namespace kodiva
