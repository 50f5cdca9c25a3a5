// Reading picture files: what counts as unreadable, where the size cap bites, and which files
// go to the BMP reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "service/picture_file.h"

using printer_core::PictureFileStatus;

namespace {

std::string WriteTemp(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = ::testing::TempDir() + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f) {
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return path;
}

}  // namespace

TEST(PictureFile, ReadsWholeFilesWithinTheCapAndRefusesTheRest) {
  std::vector<uint8_t> bmp(200, 0x11);
  bmp[0] = 'B';
  bmp[1] = 'M';
  std::vector<uint8_t> png(200, 0x22);
  png[0] = 0x89;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    uint64_t cap;
    PictureFileStatus status;
    bool isBmp;
    long result, extended;
  } cases[] = {
      {"a BMP file", bmp, 1000, PictureFileStatus::Ok, true, 0, 0},
      {"another format", png, 1000, PictureFileStatus::Ok, false, 0, 0},
      {"exactly the cap", bmp, 200, PictureFileStatus::Ok, true, 0, 0},
      {"one byte past the cap", bmp, 199, PictureFileStatus::TooBig, false, 114, 206},
      {"a file header's 14 bytes", std::vector<uint8_t>(bmp.begin(), bmp.begin() + 14), 1000,
       PictureFileStatus::Ok, true, 0, 0},
      {"shorter than a file header", std::vector<uint8_t>(bmp.begin(), bmp.begin() + 13), 1000,
       PictureFileStatus::CannotOpen, false, 106, 0},
      {"empty", {}, 1000, PictureFileStatus::CannotOpen, false, 106, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const printer_core::PictureFile file =
        printer_core::ReadPictureFile(WriteTemp("picture_file_test.bin", c.bytes), c.cap);
    EXPECT_EQ(c.status, file.status);
    EXPECT_EQ(c.isBmp, file.IsBmp());
    if (c.status == PictureFileStatus::Ok) EXPECT_EQ(c.bytes, file.bytes);
    else EXPECT_TRUE(file.bytes.empty());
    const printer_core::PictureFileResult r = printer_core::PictureFileStatusResult(file.status);
    EXPECT_EQ(c.result, r.result);
    EXPECT_EQ(c.extended, r.extended);
  }
}

TEST(PictureFile, MissingFilesAndFoldersCannotBeOpened) {
  for (const std::string& path :
       {std::string(), ::testing::TempDir() + "no-such-picture.png", ::testing::TempDir()}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(PictureFileStatus::CannotOpen, printer_core::ReadPictureFile(path).status);
  }
}
