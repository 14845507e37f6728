// The backup writer's two helper threads: the keystream computed ahead and the stage that
// encodes and writes. Each must give exactly what the one-thread version gives, and a
// failed write must reach the caller.

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "suite/backup/envelope.h"
#include "suite/backup/keystream_ahead.h"
#include "suite/backup/keystream_blocks_x86.h"
#include "suite/backup/messages.h"
#include "suite/backup/pipeline_stage.h"

namespace kodiva {
namespace {

TEST(SealingPipelineTest, KeystreamAheadMatchesTheOneThreadCipherAcrossChunks) {
  const Bytes key = RandomBytes(32);
  const Bytes iv = RandomBytes(16);
  // Past several of its 1 MiB chunks and its ring of slots, in pieces that straddle them.
  Bytes data(11 * (1 << 20) + 77, '\0');
  for (std::size_t i = 0; i < data.size(); i += 4093) data[i] = static_cast<char>(i);
  for (std::size_t piece : {std::size_t{1} << 20, std::size_t{333333}, std::size_t{3 << 20}}) {
    TKeystreamAhead ahead(key, iv);
    Bytes sealed = data;
    for (std::size_t at = 0; at < sealed.size(); at += piece)
      ahead.Apply(sealed.data() + at, std::min(piece, sealed.size() - at));
    EXPECT_TRUE(sealed == KeystreamXor(key, iv, data)) << piece;
  }
  TKeystreamAhead small(key, iv);  // a few bytes, and stopped long before its chunk is used up
  Bytes few = "abc";
  small.Apply(few.data(), few.size());
  EXPECT_EQ(few, KeystreamXor(key, iv, "abc"));
}

TEST(SealingPipelineTest, ProcessorInstructionsGiveTheLibrarysBlocks) {
  if (!KeystreamBlocksX86::Create(Bytes(32, 'k'), Bytes(16, 'i'))) GTEST_SKIP() << "no SHA-256 instructions here";
  for (int keyIv = 0; keyIv < 4; ++keyIv) {
    KeystreamCipher cipher(RandomBytes(32), RandomBytes(16));
    // Odd and even runs (the blocks go two at a time), and counters whose high word is set.
    for (std::uint64_t first : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{0xFFFFFFFF},
                                std::uint64_t{0x0123456789ABCDEF}, ~std::uint64_t{0} - 8})
      for (std::size_t count : {std::size_t{1}, std::size_t{2}, std::size_t{7}}) {
        std::vector<unsigned char> fast(32 * count), library(32 * count);
        cipher.Generate(first, count, fast.data());
        cipher.GenerateWithLibrary(first, count, library.data());
        EXPECT_EQ(fast, library) << first << " " << count;
      }
  }
}

TEST(SealingPipelineTest, StageRunsJobsInOrderAndReportsTheFirstFailure) {
  std::vector<int> order;
  {
    TPipelineStage stage(2);
    for (int i = 0; i < 50; ++i) stage.Post([&order, i] { order.push_back(i); });
    stage.Drain();
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
  }
  TPipelineStage failing(2);
  std::atomic<int> ranAfter{0};
  failing.Post([] { throw std::runtime_error("disk full"); });
  EXPECT_THROW(
      {
        for (int i = 0; i < 10; ++i) failing.Post([&] { ++ranAfter; });
        failing.Drain();
      },
      std::runtime_error);
  EXPECT_EQ(ranAfter, 0);
}

// A sink that fails once its file would pass a size, as a full disk does.
class FullDiskSink : public EnvelopeSink {
 public:
  void Append(std::string_view text) override {
    size_ += text.size();
    if (size_ > 4000) throw std::runtime_error("No space left on device");
  }
  void Overwrite(std::size_t, std::string_view) override { overwritten_ = true; }
  std::size_t size_ = 0;
  bool overwritten_ = false;
};

TEST(SealingPipelineTest, AFailedWriteEndsTheSealWithItsReason) {
  FullDiskSink sink;
  TEnvelopeWriter writer("pass1234", sink);
  try {
    for (int i = 0; i < 100; ++i) writer.Add(std::string(1000, 'x'));
    writer.Finish();
    FAIL() << "the seal was reported done";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "No space left on device");
  }
  EXPECT_FALSE(sink.overwritten_);  // no MAC is written into a file that is not whole
}

}  // namespace
}  // namespace kodiva
