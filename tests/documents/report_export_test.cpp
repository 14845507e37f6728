/*
 * Checks the export of a report as a standalone HTML page: its exact frame, the creation of
 * folders, the error on a blocked path, and that a real browser can print it. The first test
 * compares the file with a fragment built separately by the same formatter. The last one runs
 * Chromium as a child process through RunProcess and looks at the PDF it leaves behind.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "documents/report_fixture.h"

// POSIX leaves the declaration of this variable to the program; it hands the test's environment on
// to the child.
extern char** environ;

namespace kodiva {
namespace {

using testing::ReportFixture;
using testing::TempDir;

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A line feed at the end of the text gives no extra empty line, so the result does not show
// whether there was one.
std::vector<std::string> SplitNewlines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Runs a program and waits for it; the exit status, or -1 when it had to be killed.
int RunProcess(const std::vector<std::string>& args, std::chrono::seconds limit) {
  // The array points into the strings of args, which must stay alive and unchanged until the
  // spawn. The list has to end with a null pointer.
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // The program is not looked up in PATH, so the first argument must be a path to it. A failed
  // start gives -1 as well.
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  // With WNOHANG the call returns 0 as long as the child runs, which lets the loop watch the
  // deadline between naps of 100 ms.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // The killed child must still be waited for, or it would stay behind as a zombie.
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // A child that died from a signal has no exit status and is reported as -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

using ReportExportTest = ReportFixture;

TEST_F(ReportExportTest, PageIsFiveLinesAroundTheFragmentAndReplacesAnOldFile) {
  AddUnit("A1", true, "Jane Wanjiru", 12000, 12000, 0);
  const std::filesystem::path page = dir.Path() / "exports/nested/official_property_rentroll.html";
  std::filesystem::create_directories(page.parent_path());
  // The temporary stream is closed at the end of this statement, so the old text is on disk before
  // the export runs.
  std::ofstream(page) << "an older, much longer report that must not survive in any part\n\n\n\n\n\n\n";

  ASSERT_TRUE(formatter.ExportReportFile("rentroll", page.string(), 0));
  const std::vector<std::string> lines = SplitNewlines(ReadFile(page));
  // Five lines come out only if the fragment itself contains no line feed.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "<!doctype html><html><head><meta charset=\"utf-8\">");
  EXPECT_EQ(lines[1], "<title>Official Property & Landlord Report</title>");
  EXPECT_EQ(lines[2], "<style>@page{size:A4;margin:14mm}body{background:#f1f5f9;margin:0;padding:24px}");
  EXPECT_EQ(lines[3],
            "@media print{body{background:#fff;padding:0}.jr-paper{box-shadow:none!important;border:none!important;"
            "max-width:100%!important}}</style>");
  // The fragment is built a second time here. The fixture's fixed clock keeps a time in it from
  // differing between the two.
  EXPECT_EQ(lines[4], "</head><body>" + formatter.BuildReportHtml("rentroll", 0) + "</body></html>");
  // Checked apart, because SplitNewlines drops the final line feed.
  EXPECT_EQ(ReadFile(page).back(), '\n');
}

TEST_F(ReportExportTest, MissingFoldersAreCreatedAndAnUnwritablePathRaises) {
  // None of the three folders exists yet.
  const std::filesystem::path page = dir.Path() / "a/b/c/report.html";
  ASSERT_TRUE(formatter.ExportReportFile("water", page.string(), 0));
  EXPECT_TRUE(std::filesystem::is_regular_file(page));
  // A folder standing where the file should go cannot be replaced.
  std::filesystem::create_directories(dir.Path() / "blocked.html");
  EXPECT_ANY_THROW(formatter.ExportReportFile("water", (dir.Path() / "blocked.html").string(), 0));
}

TEST_F(ReportExportTest, ExportedPagePrintsToPdfInChromium) {
  const char* chromium = "/usr/bin/chromium";
  if (access(chromium, X_OK) != 0) GTEST_SKIP() << "Chromium is not installed";
  std::int64_t unit = AddUnit("A1", true, "Jane Wanjiru", 12000, 12000, 300);
  AddReceipt("RCT-20250305-0001", unit, "Jane Wanjiru", "M-Pesa", "SC12AB34CD", 12000, 800, 0, 300);

  const std::filesystem::path page = dir.Path() / "exports/official_property_summary.html";
  const std::filesystem::path pdf = dir.Path() / "report.pdf";
  // Gives the browser a profile folder of its own, apart from that of the user running the tests.
  TempDir profileDir;
  ASSERT_TRUE(formatter.ExportReportFile("summary", page.string(), 0));

  int status = RunProcess({chromium, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                           "--disable-background-networking", "--disable-component-update", "--disable-sync",
                           "--user-data-dir=" + profileDir.Path().string(), "--print-to-pdf=" + pdf.string(),
                           "--no-pdf-header-footer", "file://" + page.string()},
                          std::chrono::seconds(120));
  // Stops here on a failed start, a crash or the 120-second limit, before a PDF that may not exist
  // is read.
  ASSERT_EQ(status, 0);
  const std::string bytes = ReadFile(pdf);
  ASSERT_TRUE(bytes.starts_with("%PDF")) << bytes.substr(0, 16);
  // PDF allows the two names to be written with or without a space between them.
  EXPECT_TRUE(bytes.find("/Type /Page") != std::string::npos || bytes.find("/Type/Page") != std::string::npos);
}

}  // namespace
}  // namespace kodiva
