/*
 * Runs a table of starting situations through ResolveAppFolders, which receives each input as an
 * argument, so the test sets no environment variables and creates no folders.
 */
#include "app/app_folders.h"

#include <gtest/gtest.h>

namespace kodiva {
namespace {

TEST(AppFoldersTest, DataAndInterfaceFoldersForEachWayOfStarting) {
  struct Case {
    const char* why;
    std::string appDirOption;
    bool installed;
    std::string xdgDataHome;
    AppFolders expected;
  } cases[] = {
      {"from the build", "", false, "/x", {"/opt/k/", "/opt/k/ui/"}},
      {"installed", "", true, "/home/w/.data", {"/home/w/.data/kodiva/", "/opt/k/ui/"}},
      {"installed, trailing slash", "", true, "/home/w/.data/", {"/home/w/.data/kodiva/", "/opt/k/ui/"}},
      {"installed, no XDG_DATA_HOME", "", true, "", {"/home/w/.local/share/kodiva/", "/opt/k/ui/"}},
      {"installed, relative XDG_DATA_HOME is ignored", "", true, "data", {"/home/w/.local/share/kodiva/", "/opt/k/ui/"}},
      {"--app-dir, installed", "/srv/books", true, "/x", {"/srv/books/", "/opt/k/ui/"}},
      {"--app-dir from the build", "/srv/books/", false, "", {"/srv/books/", "/srv/books/ui/"}},
  };
  for (const Case& c : cases) {
    // The program folder and home stay fixed while the other inputs vary. With "/srv/books" the
    // installed row keeps /opt/k/ui/, whereas the row from the build takes its interface from
    // /srv/books/ui/ too.
    AppFolders folders = ResolveAppFolders(c.appDirOption, "/opt/k/", c.installed, c.xdgDataHome, "/home/w");
    EXPECT_EQ(folders.appDir, c.expected.appDir) << c.why;
    EXPECT_EQ(folders.uiDir, c.expected.uiDir) << c.why;
  }
}

}  // namespace
}  // namespace kodiva
