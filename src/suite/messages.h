/*
 * Supplies the suite's user-facing wording as compile-time constants, plus small inline functions
 * where a sentence needs a value filled in. The constants are plain C strings that live as long as
 * the program, so callers may keep the pointers. The functions build a new std::string on each
 * call and insert their arguments unchanged, without escaping or trimming.
 */
#pragma once
// Every sentence and fixed text the suite says to the user or shows about itself, in one place.

#include <string>

namespace kodiva::suite_msg {

inline constexpr const char* kAppSlug = "kodiva";
inline constexpr const char* kAppName = "Kodiva — Rent, Water & KRA 7.5% MRI";

// Router.
inline constexpr const char* kActionNotAvailable = "Requested action is not available.";
inline constexpr const char* kInvalidBrowserUrl = "Invalid or unsupported browser URL.";
inline std::string CheckingForUpdates(const std::string& suiteServerHost) {
  return "Checking " + suiteServerHost + " for latest updates in background...";
}

// Updates.
inline std::string UpdateReadyTitle(const std::string& appName, const std::string& version) {
  // The "v" is added here, so the version comes without one: "Kodiva" and "2.1" give "Kodiva
  // Update Ready (v2.1)".
  return appName + " Update Ready (v" + version + ")";
}
inline constexpr const char* kUpdateReadyBody = "Verified update downloaded in background. Restart anytime to apply.";

// Support requests and error reports.
inline constexpr const char* kSupportEmail = "support@kodiva.co.ke";
inline constexpr const char* kProviderRequestEmail = "providers@kodiva.co.ke";
inline constexpr const char* kTicketNeedsNameAndMessage = "Please enter your name and describe how we can help.";
inline constexpr const char* kTicketNeedsContact = "Please include your email or WhatsApp phone so we can reply.";
inline constexpr const char* kProviderNameNeeded = "Enter the provider name you would like us to add.";
// The file name is written out in the sentence, so it has to change together with
// data_file::kTickets.
inline constexpr const char* kTicketsFileDamaged =
    "The support tickets file (kestro_tickets.json) is damaged, so this request could not be kept on this computer.";
// Starts with a space because it is meant to follow other text directly; the space must stay.
inline constexpr const char* kSupportRequestSuffix = " In-App Support Request";
inline constexpr const char* kDefaultErrorSection = "workspace";
inline constexpr const char* kDefaultErrorMessage = "Unexpected display issue";
// Each branch wraps its first literal in std::string because two C strings cannot be joined with
// +. Both branches take the address from kSupportEmail.
inline std::string ErrorReportMessage(bool sent) {
  return sent ? std::string("Our team at ") + kSupportEmail + " has been notified."
              : std::string("Error saved locally; will notify ") + kSupportEmail + " when back online.";
}

// Shell assets.
inline constexpr const char* kMobileCssMissing = "/* kestro-mobile-first.css not found */";
inline constexpr const char* kShellScriptMissing = "/* kestro-shell not found */";
// Adjacent literals join into one SVG document. The xmlns attribute is needed for browsers to draw
// it as a standalone image.
inline constexpr const char* kBuiltInIcon =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 64 64\">"
    "<rect width=\"64\" height=\"64\" rx=\"16\" fill=\"#047857\"/>"
    "<text x=\"32\" y=\"42\" text-anchor=\"middle\" font-family=\"sans-serif\" font-weight=\"900\" font-size=\"28\" "
    "fill=\"#fff\">K</text></svg>";

// Business profile and customers.
inline constexpr const char* kBusinessSaved = "Business details & Tax PIN saved.";
inline constexpr const char* kCustomerSaved = "Customer saved for instant recall!";
inline constexpr const char* kEnterCustomerName = "Enter customer name.";

// Integration settings.
inline constexpr const char* kIntegrationsSaved = "Saved Paystack, MSpace Bulk SMS & Hardware preferences.";

// Notifications.
inline constexpr const char* kDefaultNotificationBody = "Desktop & mobile notification channel active.";
// This and the next text begin with a space, as continuations of a sentence that names something
// first.
inline constexpr const char* kNotificationDispatched = " and dispatched to OS notification center";
inline constexpr const char* kNotificationInApp = " in app alert center";

// Who we are, for the About screen.
struct AboutText {
  // Both pointers refer to string literals in kAbout, so entries can be copied freely and own
  // nothing.
  const char* key;
  const char* value;
};
// The support address is a separate literal from kSupportEmail, and the WhatsApp link repeats the
// number above it in digits only; keep each pair in step when editing.
inline constexpr AboutText kAbout[] = {
    {"company", "Kodiva Software"},
    {"headquarters", "Nairobi, Kenya"},
    {"website", "https://kodiva.co.ke"},
    {"aboutUrl", "https://kodiva.co.ke/about"},
    {"email", "hello@kodiva.co.ke"},
    {"supportEmail", "support@kodiva.co.ke"},
    {"enterpriseEmail", "enterprise@kodiva.co.ke"},
    {"phone", "+254 700 000 111"},
    {"whatsapp", "+254 700 000 111"},
    {"whatsappUrl", "https://wa.me/254700000111"},
};

}  // namespace kodiva::suite_msg
