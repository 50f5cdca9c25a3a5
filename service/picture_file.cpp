#include "service/picture_file.h"

#include <cstdio>

#include "service/picture_file_open.h"

namespace printer_core {

namespace {

constexpr size_t kFileHeaderBytes = 14;

struct FileCloser {
  std::FILE* f;
  ~FileCloser() {
    if (f) std::fclose(f);
  }
};

}  // namespace

PictureFile ReadPictureFile(const std::string& path, uint64_t maxBytes) {
  PictureFile file;
  if (path.empty()) return file;
  // Regular files only: a device or a pipe would keep the reader waiting for an end of file.
  FileCloser closer{OpenRegularFileForReading(path)};
  if (!closer.f) return file;
  // Read in chunks up to the cap instead of trusting a size asked for beforehand: the file may
  // be growing.
  std::vector<uint8_t> bytes;
  uint8_t chunk[64 * 1024];
  for (;;) {
    const size_t got = std::fread(chunk, 1, sizeof chunk, closer.f);
    if (got == 0) break;
    if (bytes.size() + got > maxBytes) {
      file.status = PictureFileStatus::TooBig;
      return file;
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  if (std::ferror(closer.f) || bytes.size() < kFileHeaderBytes) return file;
  file.bytes.swap(bytes);
  file.status = PictureFileStatus::Ok;
  return file;
}

PictureFileResult PictureFileStatusResult(PictureFileStatus status) {
  switch (status) {
    case PictureFileStatus::Ok: return {0, 0};
    case PictureFileStatus::TooBig: return {114, 206};
    case PictureFileStatus::CannotOpen: break;
  }
  return {106, 0};
}

}  // namespace printer_core
