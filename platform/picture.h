#pragma once
// Picture files and in-memory pictures in any format GDI+ reads (PNG, JPEG, GIF, TIFF, ...),
// decoded into the printing pipeline's RgbImage. BMP files are not for this class: our own
// decoder (output/bmp_decoder.h) reads them, checking every header field.
//
// The size is checked against the pipeline's caps as soon as the picture is decoded, before a
// pixel is read, so a picture that is too big never costs its pixel memory here. A picture of
// several frames (GIF, TIFF) gives its first. One object is used by one thread at a time;
// separate objects may be used on separate threads.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "output/image.h"
#include "platform/picture_status.h"

struct IStream;

namespace platform {

class CPicture {
 public:
  CPicture();
  ~CPicture();
  CPicture(const CPicture&) = delete;
  CPicture& operator=(const CPicture&) = delete;

  // Reads the whole file (ANSI path, opened for shared reading) and decodes it. A previously
  // loaded picture is released first, whatever the outcome.
  PictureStatus LoadFile(const std::string& ansiPath);
  // Decodes `size` bytes at `data`; the bytes are copied and need not outlive the call.
  PictureStatus LoadMemory(const uint8_t* data, size_t size);

  bool IsLoaded() const { return loaded_ != nullptr; }
  int Width() const;  // 0 when nothing is loaded
  int Height() const;

  // The loaded picture's pixels, top row first, transparency laid over white paper.
  // `out` is left unchanged on failure.
  PictureStatus ToRgbImage(escpos::RgbImage& out) const;

  // Frees the decoded picture (and this object's hold on GDI+).
  void Release();

 private:
  struct Loaded;
  PictureStatus LoadStream(IStream* stream);  // takes over the stream

  std::unique_ptr<Loaded> loaded_;
};

// One-call forms: load and read the pixels.
PictureStatus ReadPictureFile(const std::string& ansiPath, escpos::RgbImage& out);
PictureStatus ReadPictureMemory(const uint8_t* data, size_t size, escpos::RgbImage& out);

}  // namespace platform
