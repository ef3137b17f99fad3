// The texts of the summary and of the progress line.
#include <gtest/gtest.h>

#include "tool/progress_line.h"
#include "tool/report.h"

namespace {

TEST(Report, SummaryAndSizes) {
  EXPECT_EQ(summary_text("app.exe", PackSummary{122, 83'200'000, 15'900'000}, 3.6),
            "wrote app.exe: 122 files, 83.2 MB \xE2\x86\x92 15.9 MB (19.1 %) in 3.6 s");
  EXPECT_EQ(summary_text("b", PackSummary{1, 0, 512}, 0.04),
            "wrote b: 1 file, 0 bytes \xE2\x86\x92 512 bytes in 0.0 s");
  const struct {
    uint64_t bytes;
    const char* text;
  } sizes[] = {{1, "1 byte"},
               {999, "999 bytes"},
               {1000, "1.0 kB"},
               {999'949, "999.9 kB"},
               {999'950, "1.0 MB"},
               {1'234'567'890, "1.2 GB"},
               {5'000'000'000'000'000, "5000.0 TB"}};
  for (const auto& s : sizes) EXPECT_EQ(size_text(s.bytes), s.text) << s.bytes;
}

TEST(Report, ProgressLineText) {
  // Rate and time left only once a second has passed.
  EXPECT_EQ(progress_text(CompressionProgress{0, 83'200'000, 0}, 0.2),
            "0 bytes/83.2 MB read, 0 bytes compressed");
  EXPECT_EQ(progress_text(CompressionProgress{41'600'000, 83'200'000, 7'900'000}, 2.0),
            "41.6 MB/83.2 MB read, 7.9 MB compressed, 20.8 MB/s, 2 s left");
  EXPECT_EQ(progress_text(CompressionProgress{1'000'000, 1'000'000'000, 100'000}, 10.0),
            "1.0 MB/1.0 GB read, 100.0 kB compressed, 100.0 kB/s, 167 min left");
}

}  // namespace
