#pragma once
// Pictures of known pixels, encoded by GDI+'s own encoders, for the decoding tests.
#include <cstdint>
#include <string>
#include <vector>

// Pixels as 0xAARRGGBB, row by row from the top.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;
};

// Encoded bytes of `pixels` in the format of `mimeType` ("image/png", "image/gif", ...);
// empty when GDI+ has no such encoder or encoding fails.
std::vector<uint8_t> EncodePicture(const Pixels& pixels, const wchar_t* mimeType);

// A file of its own for this process under the temporary folder; removed by the destructor.
class TempFile {
 public:
  TempFile(const std::string& name, const std::vector<uint8_t>& bytes);
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A path in the temporary folder that does not exist.
std::string MissingPath();

// A named pipe whose server end is open and never writes: a client can open it, and a read
// from it waits for ever. Removed by the destructor.
class SilentPipe {
 public:
  SilentPipe();
  ~SilentPipe();
  SilentPipe(const SilentPipe&) = delete;
  SilentPipe& operator=(const SilentPipe&) = delete;
  bool ok() const;
  const std::string& path() const { return path_; }

 private:
  void* handle_;
  std::string path_;
};

// Names that open a device rather than a file (ports, the console, the null device); a file
// reader must refuse them without reading. The silent pipe's name is not among them.
std::vector<std::string> DeviceNames();
