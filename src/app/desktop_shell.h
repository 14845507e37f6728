#pragma once
// The shell that shows the interface once the server answers: head-less, in the
// application window, or in the user's browser beside a small controller that keeps
// the program running.

#include <cstdint>
#include <string>
#include <vector>

#include "app/messages.h"

namespace kodiva {

inline constexpr const char* kWindowTitle = "Kodiva — Rent, Water-Meter Billing & Official Landlord Reports";
inline constexpr int kWindowWidth = 1340;
inline constexpr int kWindowHeight = 840;

std::string LocalUrl(std::uint16_t port);  // "http://127.0.0.1:%d/"

// Probes the url's port and the 15 after it every 40 ms until one answers or the budget
// is spent; returns the url of the port that answered, else the url as given.
std::string WaitForServer(const std::string& url, int budgetMs);
std::uint16_t ParsePort(const std::string& url, std::uint16_t fallbackPort);
// True for "--headless", "--headless-server" or "--server-only" (trimmed, any case)
// among the arguments, else when KESTRO_HEADLESS is "1".
bool IsHeadless(const std::vector<std::string>& arguments, const char* headlessVariable);

// Blocks SIGTERM, SIGINT and SIGHUP in the calling thread and every thread it starts later, so
// that the shell alone receives them and can shut the program down in order.
void BlockShutdownSignals();

// Returns when the user quits or the process is asked to stop (SIGTERM, SIGINT, SIGHUP).
void RunDesktopShell(const std::string& title, const std::string& url, int width, int height, bool headless);

}  // namespace kodiva
