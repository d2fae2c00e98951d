/*
 * Drives SinkBuffer and SourceBuffer with scripted byte functions in place of real files. The
 * output tests write through a std::ostream and compare what reached the sink, first with whole
 * and partial writes, then with a sink that fails. The input test pulls characters straight from
 * the buffer. Call counts kept by the lambdas show that neither buffer calls its function again
 * after a failure or the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "ByteStreams.h"

namespace {

// A sink that takes at most limit bytes a call and keeps every call's bytes.
struct RecordingSink {
  std::size_t limit;
  std::vector<std::string> writes = {};

  // The returned function holds this, so the sink must outlive the buffer and stay where it is.
  ByteSink Sink() {
    return [this](const char* bytes, std::size_t size) {
      writes.emplace_back(bytes, std::min(size, limit));
      return static_cast<std::ptrdiff_t>(writes.back().size());
    };
  }
  std::string All() const {
    std::string all;
    for (const auto& write : writes) all += write;
    return all;
  }
};

TEST(SinkBufferTest, EveryByteArrivesInOrderAndALineIsOneWrite) {
  const std::string longLine = std::string(10000, 'w') + "\n";
  // The first limit takes any line here whole; with 3, the 11 bytes of "Tide Golem\n" need at
  // least four writes, so the buffer must offer the rest again.
  for (const std::size_t limit : {std::size_t{1} << 20, std::size_t{3}}) {
    SCOPED_TRACE("at most " + std::to_string(limit) + " bytes a write");
    RecordingSink sink{limit};
    SinkBuffer buffer(sink.Sink());
    std::ostream out(&buffer);
    out << "Tide Golem" << std::endl;
    const std::size_t firstLineWrites = sink.writes.size();
    out << longLine << "Ember Wisp\n" << std::flush;
    EXPECT_TRUE(out);
    EXPECT_EQ(sink.All(), "Tide Golem\n" + longLine + "Ember Wisp\n");
    if (limit > longLine.size()) {
      EXPECT_EQ(firstLineWrites, 1u);
    }
  }
}

// A write that takes no byte fails as an error does: asked again, the sink
// could take none for ever.
TEST(SinkBufferTest, NothingReachesTheSinkAfterItFails) {
  for (const std::ptrdiff_t failure : {std::ptrdiff_t{-1}, std::ptrdiff_t{0}}) {
    SCOPED_TRACE("a failed write returns " + std::to_string(failure));
    int calls = 0;
    SinkBuffer buffer([&calls, failure](const char*, std::size_t size) {
      return ++calls == 1 ? static_cast<std::ptrdiff_t>(size) : failure;
    });
    std::ostream out(&buffer);
    out << "Tide Golem" << std::endl;
    EXPECT_TRUE(out);
    out << "Ember Wisp" << std::endl;
    EXPECT_FALSE(out);
    // Clearing resets only the stream's own state, so the next output reaches the buffer again and
    // the failure must come from there.
    out.clear();
    out << "Moss Drake" << std::endl << std::string(10000, 'w') << std::flush;
    EXPECT_FALSE(out) << "a failed sink came back";
    EXPECT_EQ(calls, 2);
  }
}

TEST(SourceBufferTest, HandsOnEachReadAndEndsForGood) {
  for (const std::ptrdiff_t ending : {std::ptrdiff_t{0}, std::ptrdiff_t{-1}}) {
    SCOPED_TRACE(ending == 0 ? "end of input" : "read error");
    const std::vector<std::string> reads = {"Tide ", "Golem\n"};
    std::size_t calls = 0;
    SourceBuffer buffer([&](char* bytes, std::size_t size) -> std::ptrdiff_t {
      // After both pieces calls is 2; handing out the ending makes it 3, so any further read lands
      // in the branch below.
      if (calls == reads.size()) {
        ++calls;
        return ending;
      }
      if (calls > reads.size()) {
        ADD_FAILURE() << "asked again after the end";
        return ending;
      }
      const std::string& read = reads[calls++];
      EXPECT_LE(read.size(), size);
      std::copy(read.begin(), read.end(), bytes);
      return static_cast<std::ptrdiff_t>(read.size());
    });
    std::string text;
    for (auto c = buffer.sbumpc(); c != std::streambuf::traits_type::eof();
         c = buffer.sbumpc()) {
      text += std::streambuf::traits_type::to_char_type(c);
    }
    EXPECT_EQ(text, "Tide Golem\n");
    // Asking again past the end must give eof without another read.
    EXPECT_EQ(buffer.sgetc(), std::streambuf::traits_type::eof());
    EXPECT_EQ(calls, reads.size() + 1);
  }
}

}  // namespace
