/*
 * Holds the wording that the messaging code returns to the user or records for a send. Fixed texts
 * are constants, while functions fill in a provider label, a status code, a port or a pair of
 * counts. HandleMessagingSend and its helpers use the refusals for input or settings that stop a
 * send, and the "Failed" functions once a call has been tried. Numbers are printed with
 * std::to_string, so they carry no grouping: 1200 appears as "1200".
 */
#pragma once
// Every sentence and fixed text of messaging (providers, the SMS log, the modem) in one place.

#include <string>

namespace kodiva::messaging_msg {

// The send route.
inline constexpr const char* kEnterRecipientAndMessage = "Enter recipient and message first.";
inline constexpr const char* kUnknownChannel = "Unknown messaging channel.";
// Appended to the application name to form the default subject, hence the leading space.
inline constexpr const char* kNotificationSubjectSuffix = " Notification";

// SMS providers.
inline constexpr const char* kSaveSmsCredentials = "Save your SMS provider credentials first.";
inline constexpr const char* kUnsupportedSmsProvider = "Unsupported SMS provider.";
inline constexpr const char* kAfricasTalkingMissing = "Save your Africa's Talking Username & Secret Key first.";
inline constexpr const char* kTwilioMissing = "Save your Twilio Account ID, Secret Key & From Number first.";
inline constexpr const char* kVonageMissing = "Save your Vonage Key & Secret first.";
inline constexpr const char* kClickSendMissing = "Save your ClickSend Username & Secret Key first.";
inline std::string SmsSentVia(const std::string& label) { return "SMS sent via " + label + "!"; }
// The code is the HTTP status of the provider's answer: "Twilio" and 401 give "Could not send via
// Twilio (code 401). Please check your settings."
inline std::string SmsFailedVia(const std::string& label, long code) {
  return "Could not send via " + label + " (code " + std::to_string(code) + "). Please check your settings.";
}

// E-mail.
inline constexpr const char* kSaveEmailSettings = "Save your Email provider settings first.";
inline constexpr const char* kSaveEmailKeyAndFrom = "Save your Email Service Key and From Email first.";
inline constexpr const char* kChooseEmailProvider = "Choose Resend, SendGrid, Brevo, Mailgun, or Postmark.";
inline constexpr const char* kEnterMailgunDomain = "Enter your Mailgun domain.";
inline constexpr const char* kEmailSent = "Email sent cleanly!";
// Handed to SendPlanned as a function and called with the status, so it must keep accepting a
// single number and returning the sentence.
inline std::string EmailFailed(long code) {
  return "Could not send email (code " + std::to_string(code) + "). Please check your email settings.";
}

// WhatsApp.
inline constexpr const char* kOpeningWhatsApp = "Opening WhatsApp directly.";
inline constexpr const char* kSaveWhatsAppSettings = "Save your WhatsApp Business settings first.";
inline constexpr const char* kUnsupportedWhatsAppProvider = "Unsupported WhatsApp provider.";
inline constexpr const char* kMetaCloudMissing = "Save your Meta WhatsApp Phone Number ID & Access Key first.";
inline constexpr const char* kTwilioWaMissing = "Save Twilio WhatsApp credentials first.";
inline constexpr const char* kUltraMsgMissing = "Save your WhatsApp Service Link & Access Key first.";
inline constexpr const char* kWhatsAppSent = "WhatsApp message sent!";
// Passed to SendPlanned in the same way as EmailFailed, so the two signatures need to stay alike.
inline std::string WhatsAppFailed(long code) {
  return "Could not send WhatsApp message (code " + std::to_string(code) + "). Please check your settings.";
}

// Mspace and its log entries.
inline constexpr const char* kMspaceChannel = "MSpace Bulk SMS v2";
inline constexpr const char* kEnterMspaceCredentials = "Enter your MSpace Username, Secret Key, and Sender ID first.";
inline constexpr const char* kMspaceFailedSummary = "Check endpoint URL, lowercase apikey header, username & senderId.";
// The number also appears inside MspaceDispatched's sentence as the confirming status; change both
// together.
inline constexpr const char* kMspaceSentStatus = "Sent (111)";
inline constexpr const char* kMspaceRejectedStatus = "Rejected";
inline constexpr const char* kMspaceDispatchedStatus = "Dispatched";
inline constexpr const char* kMspaceResponseReceived = "MSpace response received";
inline constexpr const char* kMessageSentViaMspace = "Message sent via MSpace.";
// A short status that keeps the raw HTTP number: 503 gives "Failed (HTTP 503)". MspaceFailed words
// the same kind of failure as a full sentence with advice.
inline std::string MspaceFailedStatus(long status) { return "Failed (HTTP " + std::to_string(status) + ")"; }
inline std::string MspaceFailed(long status) {
  return "Could not send via MSpace (error " + std::to_string(status) +
         "). Check your Username, Secret Key, and Sender ID.";
}
// The accepted count comes first: 2 and 3 give "2/3 message(s) accepted by MSpace v2". Both
// arguments are plain numbers, so swapping them compiles and reads wrongly.
inline std::string MspaceAcceptedSummary(long sent, long total) {
  return std::to_string(sent) + "/" + std::to_string(total) + " message(s) accepted by MSpace v2";
}
// Prints the same fraction as a complete sentence, so 2 and 3 give "dispatched: 2/3 recipient(s)
// confirmed" followed by the status.
inline std::string MspaceDispatched(long sent, long total) {
  return "MSpace Bulk SMS v2 dispatched: " + std::to_string(sent) + "/" + std::to_string(total) +
         " recipient(s) confirmed (status 111).";
}

// The GSM modem.
inline constexpr const char* kRecipientsAndMessageRequired =
    "Recipient phone number(s) and SMS message text are required.";
inline constexpr const char* kNoModemPort =
    "No GSM modem port is selected. Scan the connected hardware under Devices and choose the modem's port first.";
// Names the port so that a user with several devices can tell which one stayed silent.
inline std::string ModemDidNotRespond(const std::string& port) {
  return "The GSM modem on " + port +
         " did not respond to AT+CMGS. Check that the SIM card is inserted, has credit and has signal.";
}
// Embeds the port in the channel name, so sends through different ports carry different channel
// texts.
inline std::string ModemChannel(const std::string& port) { return "GSM Modem (" + port + ")"; }
inline constexpr const char* kModemSentStatus = "Sent";
// Counts in the order sent, then total, as in MspaceAcceptedSummary: 4 and 5 give "4/5 message(s)
// sent through the GSM modem".
inline std::string ModemSummary(long sent, long total) {
  return std::to_string(sent) + "/" + std::to_string(total) + " message(s) sent through the GSM modem";
}
// Takes the port after the two counts: 4, 5 and "/dev/ttyUSB0" give "GSM modem sent 4 of 5 SMS
// through /dev/ttyUSB0."
inline std::string ModemSent(long sent, long total, const std::string& port) {
  return "GSM modem sent " + std::to_string(sent) + " of " + std::to_string(total) + " SMS through " + port + ".";
}

}  // namespace kodiva::messaging_msg
