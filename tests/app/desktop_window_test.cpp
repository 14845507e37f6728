// The program on a real (virtual) X display: the application window, the controller
// window when the window library is missing, and head-less when there is no display.

#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "app/messages.h"
#include "ledger/zidi_db.h"
#include "platform/process.h"
#include "support/child_process.h"
#include "support/free_port.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

namespace kodiva {
namespace {

namespace fs = std::filesystem;
using testing::ChildProcess;
using testing::FreePort;
using testing::ScopedEnv;
using testing::TempDir;

const fs::path kDist = KODIVA_DIST_DIR;
constexpr auto kWindowTime = std::chrono::seconds(90);  // WebKit starts slowly on a busy machine

// A file that does not exist yet reads as empty text, which lets callers poll for one the program
// has still to write.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The condition is tested before the deadline, so it runs at least once. It may run many times, so
// its side effects must bear repeating, and a slow condition can overrun the limit because the
// clock is read between attempts.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::seconds within) {
  auto deadline = std::chrono::steady_clock::now() + within;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

void ExpectCheckpointed(const fs::path& app) {
  // The write-ahead log has to be examined before the database is reopened below, since opening it
  // may create a new log. A missing or empty log means that the main file holds everything.
  fs::path wal = app / "data/kodiva.sqlite3-wal";
  EXPECT_TRUE(!fs::exists(wal) || fs::file_size(wal) == 0);
  TZidiDB reopened((app / "data/kodiva.sqlite3").string());
  EXPECT_EQ(reopened.LoadSettings().propertyName, "Our Apartments / Zidi");
}

struct Picture {
  int width = 0, height = 0, distinctColours = 0;
};

// All zero when the PNG cannot be read.
Picture ReadPicture(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  // The format is set between the two libpng calls: it asks for three bytes a pixel whatever the
  // file holds, and PNG_IMAGE_SIZE computes the buffer from it.
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  std::set<std::uint32_t> colours;
  // Each pixel's three bytes are packed into one number, so 0x12, 0x34, 0x56 becomes 0x123456 and
  // the set's size is the count of distinct colours.
  for (std::size_t i = 0; i + 2 < pixels.size(); i += 3)
    colours.insert(pixels[i] << 16 | pixels[i + 1] << 8 | pixels[i + 2]);
  return {static_cast<int>(image.width), static_cast<int>(image.height), static_cast<int>(colours.size())};
}

// The visible windows whose title contains name.
std::string FindWindows(const std::string& name) {
  // The output has one window id per line. A failed or unsuccessful search counts as no windows,
  // so a test expecting none should first have seen the window appear.
  ProcessResult found = RunProcessCapture({"xdotool", "search", "--onlyvisible", "--name", name}, 5000);
  return found.exitCode == 0 ? found.output : std::string();
}

// The first visible window whose title contains name, once it appears; empty if it does not.
std::string WaitForWindow(const std::string& name, std::chrono::seconds within = std::chrono::seconds(60)) {
  std::string found;
  WaitUntil([&] { return !(found = FindWindows(name)).empty(); }, within);
  // With several matches, "41\n42\n" gives "41"; an empty result stays empty.
  return found.substr(0, found.find('\n'));
}

// The coordinates are relative to the window, not the screen. The short sleep gives the window
// time to notice the pointer before the button is pressed.
void Click(const std::string& window, int x, int y) {
  RunProcessCapture({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y), "sleep", "0.3",
                     "click", "1"},
                    5000);
}

// Gives each test its own display, environment, app folder and port. A ChildProcess local to a
// test body is destroyed before these members, so the program never outlives the folder and
// display it uses.
class DesktopWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(x_.Display().empty()) << "Xvfb did not start";
    env_.Set("DISPLAY", x_.Display());
    // With the Wayland display cleared, the virtual X display is the one on offer, and no
    // inherited head-less setting can suppress the window.
    env_.Clear("WAYLAND_DISPLAY");
    env_.Clear("KESTRO_HEADLESS");
    // A browser opener of our own that only notes what it was asked to open.
    fs::create_directories(app_.Path() / "bin");
    std::ofstream(app_ / "bin/xdg-open") << "#!/bin/sh\necho \"$1\" >> '" << app_ / "opened" << "'\n";
    fs::permissions(app_ / "bin/xdg-open", fs::perms::owner_all);
    // Our folder goes first in PATH so that its xdg-open is found before the system's. The script
    // appends a line per call, so the file also shows how often a browser was asked for.
    env_.Set("PATH", app_ / "bin" + ":" + std::getenv("PATH"));
    // The interface is copied because ServeLinks overwrites its index page; the built one must
    // stay intact for other tests.
    fs::copy(kDist / "ui", app_.Path() / "ui", fs::copy_options::recursive);
  }

  std::string Opened() { return ReadFile(app_ / "opened"); }

  // Serves a page of large links at known places (instead of the interface), to be clicked as a user would.
  void ServeLinks(const std::string& links) {
    // Each link is 400 by 100 pixels at the left edge, so a click at x 200 and 50 below its top
    // hits the middle: y 50 for top:0, y 250 for top:200px.
    std::ofstream(app_ / "ui/index.html", std::ios::trunc)
        << "<!DOCTYPE html><style>a{position:fixed;left:0;width:400px;height:100px;display:block}</style>" << links;
  }

  testing::Xvfb x_;
  ScopedEnv env_;
  TempDir app_;
  std::uint16_t port_ = FreePort();
  // Built from port_, which must therefore stay declared above it.
  std::string url_ = "http://127.0.0.1:" + std::to_string(port_) + "/";
};

TEST_F(DesktopWindowTest, TheApplicationWindowShowsTheDashboardAndClosingItShutsDownInOrder) {
  // With this variable set the test sends no click or signal: the program is expected to save the
  // picture and exit by itself.
  env_.Set("KESTRO_WEBVIEW_SNAPSHOT", app_ / "window.png");
  ChildProcess kodiva({(kDist / "kodiva").string(), "--port", std::to_string(port_), "--app-dir", app_.Path().string()});

  ASSERT_EQ(kodiva.Wait(kWindowTime), 0) << kodiva.ReadAllStderr();
  Picture window = ReadPicture(app_ / "window.png");
  EXPECT_EQ(window.width, 1340);
  EXPECT_EQ(window.height, 840);
  // A blank page has a handful of colours; the dashboard's cards, figures and icons have many hundreds.
  EXPECT_GT(window.distinctColours, 200);
  EXPECT_FALSE(fs::exists(app_ / "opened")) << "the browser was opened as well: " << Opened();
  ExpectCheckpointed(app_.Path());
}

TEST_F(DesktopWindowTest, SigtermOrSigintWhileTheApplicationWindowIsOpenClosesItAndShutsDownInOrder) {
  // Both rounds use the same folder and port, so the second also needs the first to have released
  // them.
  for (int signal : {SIGTERM, SIGINT}) {
    ChildProcess kodiva(
        {(kDist / "kodiva").string(), "--port", std::to_string(port_), "--app-dir", app_.Path().string()});
    ASSERT_FALSE(WaitForWindow("Kodiva — Rent").empty()) << signal;

    kodiva.Signal(signal);
    EXPECT_EQ(kodiva.Wait(), 0) << signal;
    EXPECT_TRUE(FindWindows("Kodiva — Rent").empty()) << signal;
    ExpectCheckpointed(app_.Path());
  }
  EXPECT_FALSE(fs::exists(app_ / "opened"));
}

TEST_F(DesktopWindowTest, LinksToOtherSitesAndNewWindowsOpenInTheUsersBrowser) {
  ServeLinks(
      "<a style='top:0' href='https://kra.example/itax?a=1'>KRA</a>"
      "<a style='top:200px' target='_blank' href='/statement'>Statement</a>");
  ChildProcess kodiva({(kDist / "kodiva").string(), "--port", std::to_string(port_), "--app-dir", app_.Path().string()});
  std::string window = WaitForWindow("Kodiva — Rent");
  ASSERT_FALSE(window.empty());

  // The window can appear before its page is ready, so the click is repeated. That may open a url
  // more than once, hence a search rather than an exact comparison; the newline rules out a longer
  // url with the same beginning.
  auto clickUntilOpened = [&](int y, const std::string& url) {
    return WaitUntil([&] {
      Click(window, 200, y);
      return Opened().find(url + "\n") != std::string::npos;
    }, std::chrono::seconds(30));
  };
  EXPECT_TRUE(clickUntilOpened(50, "https://kra.example/itax?a=1")) << Opened();
  EXPECT_TRUE(clickUntilOpened(250, url_ + "statement")) << Opened();

  kodiva.Signal(SIGTERM);
  EXPECT_EQ(kodiva.Wait(), 0);
}

TEST_F(DesktopWindowTest, ADownloadIsSavedWhereTheUserChooses) {
  ServeLinks("<a style='top:0' download='register.csv' href='data:text/csv,unit%2Cpaid'>Register</a>");
  fs::create_directories(app_.Path() / "home/.config");
  fs::create_directories(app_.Path() / "home/Downloads");
  // Names the download folder relative to $HOME, so it depends on HOME being pointed at the
  // temporary home below.
  std::ofstream(app_ / "home/.config/user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n";
  env_.Set("HOME", app_ / "home");
  env_.Set("GSETTINGS_BACKEND", "memory");  // the file chooser remembers its settings; nothing to keep here
  ChildProcess kodiva({(kDist / "kodiva").string(), "--port", std::to_string(port_), "--app-dir", app_.Path().string()});
  std::string window = WaitForWindow("Kodiva — Rent");
  ASSERT_FALSE(window.empty());

  std::string chooser;
  // Each attempt clicks and then gives the chooser three seconds to appear; the assignment inside
  // the condition keeps its window id for the key press.
  ASSERT_TRUE(WaitUntil([&] {
    Click(window, 200, 50);
    return !(chooser = WaitForWindow("Save Download", std::chrono::seconds(3))).empty();
  }, std::chrono::seconds(30)));
  // The chooser offers the page's file name in the user's download folder; Enter accepts it.
  RunProcessCapture({"xdotool", "mousemove", "--window", chooser, "100", "100", "sleep", "0.5", "key", "Return"}, 5000);
  // Comparing the whole content makes a partly written file count as not ready. The link's %2C is
  // the comma expected here.
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(app_ / "home/Downloads/register.csv") == "unit,paid"; },
                        std::chrono::seconds(15)));

  kodiva.Signal(SIGTERM);
  EXPECT_EQ(kodiva.Wait(), 0);
}

TEST_F(DesktopWindowTest, CtrlPOpensThePrintDialogAndSigtermStillShutsDownWhileItIsOpen) {
  ChildProcess kodiva({(kDist / "kodiva").string(), "--port", std::to_string(port_), "--app-dir", app_.Path().string()});
  std::string window = WaitForWindow("Kodiva — Rent");
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(WaitUntil([&] {
    // Without a window manager nothing gives the window the keyboard: give it explicitly.
    RunProcessCapture({"xdotool", "windowfocus", window, "mousemove", "--window", window, "600", "400", "sleep", "0.3",
                       "key", "ctrl+p"},
                      5000);
    return !WaitForWindow("Print", std::chrono::seconds(3)).empty();
  }, std::chrono::seconds(30)));

  // The signal arrives with the dialog still open, so shutting down must not depend on the user
  // answering it.
  kodiva.Signal(SIGTERM);
  EXPECT_EQ(kodiva.Wait(), 0);
  ExpectCheckpointed(app_.Path());
}

TEST_F(DesktopWindowTest, WithoutTheWindowLibraryTheBrowserOpensBesideTheControllerWindow) {
  // The program from a folder without kestro_webview.so, as if it had been renamed away.
  for (const char* file : {"kodiva", "kodiva_controller.so"}) fs::copy_file(kDist / file, app_.Path() / file);
  // No --app-dir is given: the program has to use the folder it was started from, where SetUp put
  // the interface and where the books are checked at the end.
  ChildProcess kodiva({(app_.Path() / "kodiva").string(), "--port", std::to_string(port_)});

  ASSERT_TRUE(WaitUntil([&] { return Opened() == url_ + "\n"; }, std::chrono::seconds(30))) << Opened();
  std::string window = WaitForWindow("Engine Running", std::chrono::seconds(30));
  ASSERT_FALSE(window.empty());
  EXPECT_EQ(RunProcessCapture({"xdotool", "getwindowname", window}, 5000).output,
            "Kodiva — Rent, Water-Meter Billing & Official Landlord Reports — Engine Running\n");

  // The sums give x 123, y 116 here and x 344, y 116 for the other button; a change to the
  // controller's layout must be followed in both. One click is made, because the next check
  // expects exactly two openings.
  Click(window, 18 + 105, 98 + 18);  // "Open Application Window"
  EXPECT_TRUE(WaitUntil([&] { return Opened() == url_ + "\n" + url_ + "\n"; }, std::chrono::seconds(10))) << Opened();

  Click(window, 244 + 100, 98 + 18);  // "Save & Quit"
  EXPECT_EQ(kodiva.Wait(), 0);
  ExpectCheckpointed(app_.Path());
}

// Neither the switch nor the variable asks for head-less mode, so the missing display has to bring
// it about. The first line printed must carry the address with the requested port.
TEST(DesktopShellHeadlessTest, WithoutADisplayAndWithoutATerminalTheProgramRunsHeadless) {
  ScopedEnv env;
  env.Clear("DISPLAY");
  env.Clear("WAYLAND_DISPLAY");
  env.Clear("KESTRO_HEADLESS");
  TempDir app;
  std::uint16_t port = FreePort();
  ChildProcess kodiva({(kDist / "kodiva").string(), "--port", std::to_string(port), "--app-dir", app.Path().string()});
  auto line = kodiva.ReadLine(std::chrono::seconds(30));
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, std::string(kHeadlessConsoleLine) + "http://127.0.0.1:" + std::to_string(port) + "/");
  kodiva.Signal(SIGTERM);
  EXPECT_EQ(kodiva.Wait(), 0);
}

}  // namespace
}  // namespace kodiva
