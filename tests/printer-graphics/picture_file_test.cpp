// Reading picture files: what counts as unreadable, where the size cap bites, and which files
// go to the BMP reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

// Things that open like files but are not: devices that never reach an end of file (or only
// after the size cap: /dev/zero), and a pipe nobody writes to. Before the reader asked what it
// had opened, each of these kept it reading or waiting for ever.
class NotAFile {
 public:
  NotAFile() {
#ifdef _WIN32
    pipePath_ = "\\\\.\\pipe\\picture_file_test_" + std::to_string(GetCurrentProcessId());
    pipe_ = CreateNamedPipeA(pipePath_.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT,
                             PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
    made_ = pipe_ != INVALID_HANDLE_VALUE;
    paths_ = {"NUL", "CON", "COM1", "\\\\.\\NUL", "\\\\.\\LPT25", pipePath_};
#else
    pipePath_ = ::testing::TempDir() + "picture_file_test_fifo_" + std::to_string(getpid());
    ::unlink(pipePath_.c_str());
    made_ = ::mkfifo(pipePath_.c_str(), 0600) == 0;
    paths_ = {"/dev/null", "/dev/zero", "/dev/tty", pipePath_};
#endif
  }
  ~NotAFile() {
#ifdef _WIN32
    if (pipe_ != INVALID_HANDLE_VALUE) CloseHandle(pipe_);
#else
    ::unlink(pipePath_.c_str());
#endif
  }
  NotAFile(const NotAFile&) = delete;
  NotAFile& operator=(const NotAFile&) = delete;
  // Whether the pipe is there: without it the pipe's case would test a missing file.
  bool made() const { return made_; }
  const std::vector<std::string>& paths() const { return paths_; }

 private:
  std::string pipePath_;
  std::vector<std::string> paths_;
  bool made_ = false;
#ifdef _WIN32
  HANDLE pipe_;
#endif
};

// What the process holds open: a refused device must leave nothing open behind it. On Windows
// the count of handles (which Wine does not keep: it answers 0) and the value the next handle
// gets: the table hands out the slot freed last (Windows) or the lowest free one (Wine), so a
// handle left open moves it. Elsewhere the open descriptors.
struct OpenHandles {
  long count = 0;
  uintptr_t next = 0;
  bool operator==(const OpenHandles& o) const { return count == o.count && next == o.next; }
};

OpenHandles HandlesNow() {
  OpenHandles h;
#ifdef _WIN32
  DWORD n = 0;
  h.count = GetProcessHandleCount(GetCurrentProcess(), &n) ? static_cast<long>(n) : -1;
  HANDLE probe = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  h.next = reinterpret_cast<uintptr_t>(probe);
  if (probe) CloseHandle(probe);
#else
  for (int fd = 0; fd < 1024; ++fd)
    if (::fcntl(fd, F_GETFD) != -1) ++h.count;
  const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  h.next = static_cast<uintptr_t>(probe);
  if (probe >= 0) ::close(probe);
#endif
  return h;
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

// A hang here is stopped by the test's timeout. Every device the reader opened is closed again
// before the call returns, so nothing of it is left to the process's exit.
TEST(PictureFile, DevicesAndPipesCannotBeOpened) {
  const NotAFile notAFile;
  ASSERT_TRUE(notAFile.made()) << "the pipe could not be made";
  const OpenHandles before = HandlesNow();
  ASSERT_GE(before.count, 0);
  ASSERT_NE(0u, before.next);
  for (const std::string& path : notAFile.paths()) {
    SCOPED_TRACE(path);
    const printer_core::PictureFile file = printer_core::ReadPictureFile(path);
    EXPECT_EQ(PictureFileStatus::CannotOpen, file.status);
    EXPECT_TRUE(file.bytes.empty());
    const OpenHandles after = HandlesNow();
    EXPECT_TRUE(before == after) << "a handle of the refused device stays open: " << before.count
                                 << " handles, next " << before.next << " before; " << after.count
                                 << ", next " << after.next << " after";
  }
}
