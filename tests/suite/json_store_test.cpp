// The suite's data files on disk: lenient loads, atomic CR LF saves, permissions.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/atomic_file.h"
#include "suite/json_store.h"
#include "support/fake_program.h"
#include "support/temp_dir.h"

namespace kodiva {
namespace {

using testing::ReadText;
using testing::TempDir;

// Supplies the default for every load, with content that none of the test files holds, so getting
// it back proves that the file was rejected. The tests work on real files in a temporary folder
// and compare exact text, permissions and the number of files left. Interrupted saves are staged
// with AtomicFileWriter itself, first abandoned and then killed, and the store is loaded again to
// show that the old content survived.
ordered_json Marker() { return ordered_json{{"default", true}}; }

// The mask 07777 keeps the set-id and sticky bits too, so a stray one would fail the comparison.
// If stat fails, the zeroed struct gives mode 0.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(JsonStoreTest, LoadGivesTheDefaultForMissingBrokenOrWrongRootFiles) {
  TempDir dir;
  struct Case {
    const char* content;  // nullptr: no file
    JsonRoot root;
    ordered_json expected;
  };
  // Valid JSON is not enough: an object where an array is asked for also gives the default. In the
  // CR LF case "b" stays ahead of "a", so members keep the file's order.
  for (const auto& [content, root, expected] : std::vector<Case>{
           {nullptr, JsonRoot::Object, Marker()},
           {"{", JsonRoot::Object, Marker()},
           {"", JsonRoot::Object, Marker()},
           {"[]", JsonRoot::Object, Marker()},
           {"{\"a\":1}", JsonRoot::Array, Marker()},
           {"\"text\"", JsonRoot::Array, Marker()},
           {"{\r\n  \"b\": \"x\",\r\n  \"a\": 1\r\n}\r\n", JsonRoot::Object, ordered_json{{"b", "x"}, {"a", 1}}},
           {"[1, 2]", JsonRoot::Array, ordered_json{1, 2}},
       }) {
    std::string path = dir / "store.json";
    // The path is shared by all cases, so the file of the previous one has to go before the
    // nullptr case can stand for a missing file.
    std::filesystem::remove(path);
    if (content) std::ofstream(path) << content;
    EXPECT_EQ(LoadJsonStore(path, root, Marker), expected) << (content ? content : "(missing)");
    if (content) {
      EXPECT_EQ(ReadText(path), content) << "a load never rewrites the file";
    }
  }
}

TEST(JsonStoreTest, SaveWritesIndentedJsonWithCrLfLinesAndExactPermissions) {
  TempDir dir;
  std::string path = dir / "kestro_customers.json";
  // The line break inside the name must stay the escape \n in the file; only the breaks between
  // lines are written as CR LF.
  ordered_json value = ordered_json::array({ordered_json{{"name", "Amina\nOtieno"}, {"phone", "0712"}}});
  SaveJsonStore(path, value, 0600);
  std::string text = ReadText(path);
  EXPECT_EQ(text, "[\r\n  {\r\n    \"name\": \"Amina\\nOtieno\",\r\n    \"phone\": \"0712\"\r\n  }\r\n]\r\n");
  EXPECT_EQ(ordered_json::parse(text), value);
  EXPECT_EQ(ModeOf(path), 0600u);

  SaveJsonStore(path, ordered_json::array(), 0644);  // replacing takes the new permissions
  EXPECT_EQ(ReadText(path), "[]\r\n");
  // The mask can only be read by setting it, so the lambda sets 0 and at once puts the old value
  // back. With a mask of 022 the file stays 0644; with 077 it would be 0600.
  EXPECT_EQ(ModeOf(path), 0644u & ~[] {
    mode_t mask = umask(0);
    umask(mask);
    return mask;
  }());
  // Nothing is left beside the file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(JsonStoreTest, AWriteAbandonedBeforeTheRenameLeavesTheOldFileWhole) {
  TempDir dir;
  std::string path = dir / "kestro_integrations.json";
  ordered_json old{{"paystackSecretKey", "sk_live_old_secret_value"}};
  SaveJsonStore(path, old, 0600);
  {
    // The block ends without the step that puts the new text in place, so the writer's destructor
    // has to discard its temporary file.
    AtomicFileWriter writer(path, 0600);
    writer.Write("{\r\n  \"paystackSecretKey\": \"sk_li");  // the save fails half-way
  }
  EXPECT_EQ(LoadJsonStore(path, JsonRoot::Object, Marker), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "the temporary file is gone";
}

TEST(JsonStoreTest, AProcessKilledInTheMiddleOfASaveLeavesTheOldFileWhole) {
  TempDir dir;
  std::string path = dir / "kestro_notifications.json";
  ordered_json old = ordered_json::array({ordered_json{{"title", "Backup Saved"}}});
  SaveJsonStore(path, old, 0644);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    AtomicFileWriter writer(path, 0644);
    writer.Write(std::string(100000, '['));
    // SIGKILL cannot be caught, so no destructor runs in the child. A temporary file may therefore
    // remain, and this test does not count the files in the folder.
    raise(SIGKILL);  // dies before the rename, without any clean-up
    // Reached only if the signal could not be raised. _exit keeps the child from going on with the
    // parent's tests, and the WIFSIGNALED check then fails.
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(LoadJsonStore(path, JsonRoot::Array, Marker), old);
  EXPECT_EQ(ReadText(path), JsonStoreText(old));
}

TEST(JsonStoreTest, ASaveIntoAMissingFolderThrows) {
  TempDir dir;
  // Saving does not create the folder; the caller has to make sure that it exists.
  EXPECT_THROW(SaveJsonStore(dir / "no-such-folder/store.json", ordered_json::object(), 0600), std::runtime_error);
}

}  // namespace
}  // namespace kodiva
