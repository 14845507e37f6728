/*
 * Checks file digests against known SHA-256 values, and the test for a well-formed digest text,
 * using files written to a temporary folder.
 */
#include "platform/file_sha256.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"

namespace kodiva {
namespace {

TEST(FileSha256Test, DigestsFilesOfAnySizeAndNothingForWhatIsNotAFile) {
  testing::TempDir dir;
  // The stream is a temporary, so it is flushed and closed at the end of its statement, before the
  // path is returned and the file is hashed.
  auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return dir / name;
  };
  EXPECT_EQ(FileSha256(write("empty", "")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(FileSha256(write("abc", "abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // One million "a": spans many read pieces (FIPS 180-2 test vector).
  EXPECT_EQ(FileSha256(write("million", std::string(1000000, 'a'))),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  EXPECT_EQ(FileSha256(dir / "missing"), "");
  EXPECT_EQ(FileSha256(dir.Path().string()), "");  // a folder
}

TEST(FileSha256Test, PublishedDigestMustBeSixtyFourHexDigits) {
  EXPECT_TRUE(IsSha256Hex(std::string(64, 'a')));
  EXPECT_TRUE(IsSha256Hex("E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"));
  EXPECT_FALSE(IsSha256Hex(std::string(63, 'a')));
  EXPECT_FALSE(IsSha256Hex(std::string(65, 'a')));
  // The length is right and a single character is outside the hex digits, so a length check alone
  // would let it pass.
  EXPECT_FALSE(IsSha256Hex(std::string(63, 'a') + "g"));
  EXPECT_FALSE(IsSha256Hex(""));
}

}  // namespace
}  // namespace kodiva
