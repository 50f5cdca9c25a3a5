/*
 * Builds test inputs on the platform: EncodePicture turns known ARGB pixels into encoded bytes
 * with the GDI+ encoder registered for a MIME type, writing through an in-memory COM stream, and
 * hands GIF a palette bitmap built by IndexedBitmap. TempFile and MissingPath name files in the
 * temporary folder, and SilentPipe names a pipe, each with the process ID in the name. DeviceNames
 * lists names the picture reader is expected to refuse.
 */
#include "tests/picture/picture_fixtures.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cstring>
#include <vector>

#include "platform/picture_gdiplus.h"

namespace gdip = Gdiplus::DllExports;

namespace {

// Asks GDI+ for the encoder list's byte size first, then fills one buffer of that size, since the
// codec records and the strings they point to share it; returns false on any failure or when no
// encoder has exactly this MIME type.
bool EncoderFor(const wchar_t* mimeType, CLSID& clsid) {
  UINT count = 0, bytes = 0;
  if (gdip::GdipGetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0) return false;
  std::vector<uint8_t> buffer(bytes);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (gdip::GdipGetImageEncoders(count, bytes, codecs) != Gdiplus::Ok) return false;
  for (UINT i = 0; i < count; ++i)
    if (codecs[i].MimeType && wcscmp(codecs[i].MimeType, mimeType) == 0) {
      clsid = codecs[i].Clsid;
      return true;
    }
  return false;
}

std::string TempFolder() {
  char folder[MAX_PATH + 1] = {};
  // GetTempPathA returns the length written, or the size needed when the buffer is too small, so
  // only 0 < n < buffer size gives a usable path; otherwise the current directory is used.
  const DWORD n = GetTempPathA(sizeof folder, folder);
  return n > 0 && n < sizeof folder ? std::string(folder, n) : std::string(".\\");
}

// GIF holds palette indices; the encoder under Wine writes no pixels for a 32-bit source, so
// GIF fixtures are built indexed, with a palette of the picture's own colours (at most 256).
Gdiplus::GpBitmap* IndexedBitmap(const Pixels& pixels, std::vector<uint8_t>& scan) {
  std::vector<uint32_t> colours;
  // Rows of an 8-bit bitmap are padded to a multiple of 4 bytes: a 5-pixel-wide picture gets
  // stride 8, with padding bytes left 0.
  const int stride = (pixels.width + 3) & ~3;
  scan.assign(static_cast<size_t>(stride) * pixels.height, 0);
  for (int y = 0; y < pixels.height; ++y)
    for (int x = 0; x < pixels.width; ++x) {
      const uint32_t c = pixels.argb[static_cast<size_t>(y) * pixels.width + x];
      size_t i = 0;
      while (i < colours.size() && colours[i] != c) ++i;
      if (i == colours.size()) {
        if (colours.size() == 256) return nullptr;
        colours.push_back(c);
      }
      scan[static_cast<size_t>(y) * stride + x] = static_cast<uint8_t>(i);
    }
  Gdiplus::GpBitmap* bitmap = nullptr;
  // The bitmap reads `scan` in place, which is why the caller supplies and keeps the buffer until
  // the bitmap is disposed of.
  if (gdip::GdipCreateBitmapFromScan0(pixels.width, pixels.height, stride, PixelFormat8bppIndexed,
                                      scan.data(), &bitmap) != Gdiplus::Ok)
    return nullptr;
  // ColorPalette ends with a one-entry array, so the header plus one ARGB per colour leaves room
  // for Count entries.
  std::vector<uint8_t> buffer(sizeof(Gdiplus::ColorPalette) +
                              colours.size() * sizeof(Gdiplus::ARGB));
  auto* palette = reinterpret_cast<Gdiplus::ColorPalette*>(buffer.data());
  palette->Flags = 0;
  palette->Count = static_cast<UINT>(colours.size());
  for (size_t i = 0; i < colours.size(); ++i) palette->Entries[i] = colours[i];
  // A bitmap whose palette cannot be set is disposed of here, so a nullptr return leaves no bitmap
  // behind.
  if (gdip::GdipSetImagePalette(bitmap, palette) != Gdiplus::Ok) {
    gdip::GdipDisposeImage(bitmap);
    return nullptr;
  }
  return bitmap;
}

}  // namespace

std::vector<uint8_t> EncodePicture(const Pixels& pixels, const wchar_t* mimeType) {
  // Every GDI+ call below runs while `gdiplus` is in scope; when Started() is false the empty
  // vector is returned.
  platform::GdiplusUse gdiplus;
  std::vector<uint8_t> result;
  CLSID encoder;
  if (!gdiplus.Started() || !EncoderFor(mimeType, encoder)) return result;

  // The bitmaps below use these buffers in place until they are disposed of.
  std::vector<uint32_t> scan(pixels.argb);
  std::vector<uint8_t> indexed;
  Gdiplus::GpBitmap* bitmap = nullptr;
  // GIF goes through the indexed bitmap; every other type uses a 32-bit ARGB bitmap over the copy
  // in `scan`, with a stride of width × 4 bytes.
  if (wcscmp(mimeType, L"image/gif") == 0) bitmap = IndexedBitmap(pixels, indexed);
  else if (gdip::GdipCreateBitmapFromScan0(
               pixels.width, pixels.height, pixels.width * 4, PixelFormat32bppARGB,
               reinterpret_cast<BYTE*>(scan.data()), &bitmap) != Gdiplus::Ok)
    bitmap = nullptr;
  if (!bitmap) return result;
  IStream* stream = nullptr;
  // With a null handle the stream allocates its own memory, and TRUE frees that memory when the
  // stream is released.
  if (SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) {
    if (gdip::GdipSaveImageToStream(bitmap, stream, &encoder, nullptr) == Gdiplus::Ok) {
      STATSTG stat;
      LARGE_INTEGER zero = {};
      // After saving, the stream is measured with Stat and rewound before reading; a failed or
      // short read clears the result instead of returning part of the picture.
      if (SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) &&
          SUCCEEDED(stream->Seek(zero, STREAM_SEEK_SET, nullptr))) {
        result.resize(static_cast<size_t>(stat.cbSize.QuadPart));
        ULONG read = 0;
        if (FAILED(stream->Read(result.data(), static_cast<ULONG>(result.size()), &read)) ||
            read != result.size())
          result.clear();
      }
    }
    stream->Release();
  }
  // Disposed of after encoding is over and before `scan` and `indexed` go out of scope.
  gdip::GdipDisposeImage(bitmap);
  return result;
}

TempFile::TempFile(const std::string& name, const std::vector<uint8_t>& bytes)
    : path_(TempFolder() + "picture_test_" + std::to_string(GetCurrentProcessId()) + "_" + name) {
  // CREATE_ALWAYS replaces a file left under the same name; a failure is recorded with ADD_FAILURE
  // and the object is still built, so the destructor still tries to delete path_.
  HANDLE file = CreateFileA(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  // A file that is not there whole would make a test of a broken file out of any test.
  if (file == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "cannot write " << path_ << ": error " << GetLastError();
    return;
  }
  DWORD written = 0;
  const BOOL ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  if (!ok || written != bytes.size()) ADD_FAILURE() << "wrote " << written << " bytes of " << path_;
}

TempFile::~TempFile() { DeleteFileA(path_.c_str()); }

// Built like a TempFile path but never created, so it names nothing unless a TempFile is made with
// the name "missing.png".
std::string MissingPath() {
  return TempFolder() + "picture_test_" + std::to_string(GetCurrentProcessId()) + "_missing.png";
}

// The tick count is added to the process ID so pipes made by one process at different moments get
// different names.
SilentPipe::SilentPipe()
    : path_("\\\\.\\pipe\\picture_test_" + std::to_string(GetCurrentProcessId()) + "_" +
            std::to_string(GetTickCount())) {
  // Only the server end exists and nothing here writes to it, which is what makes a client's read
  // wait.
  handle_ = CreateNamedPipeA(path_.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT,
                             PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
}

SilentPipe::~SilentPipe() {
  if (ok()) CloseHandle(static_cast<HANDLE>(handle_));
}

// CreateNamedPipeA reports failure with INVALID_HANDLE_VALUE; nullptr is treated as no pipe as
// well.
bool SilentPipe::ok() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }

std::vector<std::string> DeviceNames() {
  return {"NUL",
          "CON",
          "COM1",
          "LPT1",
          "\\\\.\\LPT25",
          "\\\\.\\COM1",
          "\\\\.\\NUL",
          TempFolder() + "NUL",
          TempFolder() + "COM1.bmp"};
}
