/*
 * Checks the icon search on real files and the embedded window call against fake libraries. The
 * fixture builds an application folder with an icon, UseLibrary copies one fake into it under the
 * name the loader looks for, and Run makes the call. The fake entry point takes its return value
 * from one environment variable and writes its arguments to the file named by another, which Call
 * reads back. A test therefore picks the library and the result before it calls Run.
 */
#include "app/embedded_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace kodiva {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;

TEST(FindIconTest, PrefersTheApplicationIconThenBesideTheExecutableThenUi) {
  struct Case {
    std::vector<std::string> files;
    std::string expected;  // relative to the folder; empty: no icon
  } cases[] = {
      {{"ui/app-icon.png", "ui/app-icon.ico", "a.ico", "ui/a.png"}, "ui/app-icon.png"},
      {{"ui/app-icon.ico", "a.ico", "ui/a.png"}, "ui/app-icon.ico"},
      {{"b.ico", "a.png", "ui/a.ico"}, "a.png"},
      {{"ui/z.ico", "ui/m.png", "notes.txt"}, "ui/m.png"},
      {{"ui/app-icon.svg", "readme.md"}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    // A fresh folder for each case, so an icon left by an earlier row cannot win a later one.
    TempDir folder;
    fs::create_directories(folder.Path() / "ui");
    for (const std::string& file : c.files) std::ofstream(folder / file) << "icon";
    std::string base = folder.Path().string() + "/";
    EXPECT_EQ(FindIcon(base), c.expected.empty() ? "" : base + c.expected) << c.expected;
  }
}

class RunEmbeddedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.Set("FAKE_WEBVIEW_RECORD", folder_ / "call");
    fs::create_directories(folder_.Path() / "ui");
    std::ofstream(folder_ / "ui/app-icon.png") << "icon";
  }
  void UseLibrary(const char* variant) {
    // Both variants get the same target name, so a test chooses what the load finds without
    // changing the call.
    fs::copy_file(fs::path(KODIVA_FAKES_DIR) / variant / "kestro_webview.so", folder_.Path() / "kestro_webview.so");
  }
  bool Run() { return RunEmbedded(base_, "Kodiva — Rent", "http://127.0.0.1:18966/", 1340, 840); }
  std::string Call() {
    std::ifstream in(folder_ / "call");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  ScopedEnv env_;
  TempDir folder_;
  // Declared after folder_ because members are initialised in order and this one reads the
  // folder's path. Expected paths are appended straight to it, hence the closing slash.
  std::string base_ = folder_.Path().string() + "/";
};

TEST_F(RunEmbeddedTest, PassesTheContractsArgumentsAndTrustsOnlyAResultOfOne) {
  UseLibrary("with_entry");
  env_.Set("FAKE_WEBVIEW_RESULT", "1");
  EXPECT_TRUE(Run());
  EXPECT_EQ(Call(), "Kodiva — Rent\nhttp://127.0.0.1:18966/\n1340\n840\n" + base_ + "\n" + base_ + "ui/app-icon.png\n");
  // 2 and -1 would pass a plain non-zero check, so they prove that the result is compared with 1.
  for (const char* failure : {"0", "2", "-1"}) {
    env_.Set("FAKE_WEBVIEW_RESULT", failure);
    EXPECT_FALSE(Run()) << failure;
  }
}

TEST_F(RunEmbeddedTest, NoIconIsPassedAsAnEmptyText) {
  UseLibrary("with_entry");
  env_.Set("FAKE_WEBVIEW_RESULT", "1");
  fs::remove(folder_ / "ui/app-icon.png");
  EXPECT_TRUE(Run());
  // The first line break ends the folder's line and the second ends an empty icon line, so the
  // argument is still passed.
  EXPECT_TRUE(Call().ends_with(base_ + "\n\n")) << Call();
}

TEST_F(RunEmbeddedTest, AMissingLibraryOrEntryPointIsAFailure) {
  EXPECT_FALSE(Run());
  UseLibrary("without_entry");
  EXPECT_FALSE(Run());
  // The record is written by the fake entry point, so its absence shows that neither attempt got
  // that far.
  EXPECT_FALSE(fs::exists(folder_ / "call"));

  // A file with the right name but no library content: the load itself must fail and be reported
  // as false.
  TempDir broken;
  std::ofstream(broken / "kestro_webview.so") << "not a library";
  EXPECT_FALSE(RunEmbedded(broken.Path().string() + "/", "Kodiva", "http://127.0.0.1:18966/", 1340, 840));
}

}  // namespace
}  // namespace kodiva
