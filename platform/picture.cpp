#include "platform/picture.h"

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstring>

#include "platform/picture_gdiplus.h"

namespace platform {

namespace gdip = Gdiplus::DllExports;

struct CPicture::Loaded {
  GdiplusUse gdiplus;  // declared first: outlives the bitmap below
  Gdiplus::GpBitmap* bitmap = nullptr;
  int width = 0;
  int height = 0;

  ~Loaded() {
    if (bitmap) gdip::GdipDisposeImage(bitmap);
  }
};

namespace {

// Memory the stream can take over: moveable, as CreateStreamOnHGlobal requires.
class GlobalBlock {
 public:
  explicit GlobalBlock(size_t size) : handle_(GlobalAlloc(GMEM_MOVEABLE, size ? size : 1)) {}
  ~GlobalBlock() {
    if (handle_) GlobalFree(handle_);
  }
  GlobalBlock(const GlobalBlock&) = delete;
  GlobalBlock& operator=(const GlobalBlock&) = delete;

  HGLOBAL get() const { return handle_; }
  HGLOBAL release() {
    HGLOBAL h = handle_;
    handle_ = nullptr;
    return h;
  }

 private:
  HGLOBAL handle_;
};

class FileHandle {
 public:
  explicit FileHandle(HANDLE h) : handle_(h) {}
  ~FileHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// A stream over exactly `size` bytes of `block`, owning the block from then on. GlobalAlloc may
// round the block up, so the stream is cut to the real size: the decoder must see the end of
// a truncated picture, not the allocator's spare bytes.
PictureStatus StreamOver(GlobalBlock& block, size_t size, IStream** stream) {
  IStream* s = nullptr;
  if (FAILED(CreateStreamOnHGlobal(block.get(), TRUE, &s)) || !s) return PictureStatus::NoMemory;
  block.release();
  ULARGE_INTEGER length;
  length.QuadPart = size;
  if (FAILED(s->SetSize(length))) {
    s->Release();
    return PictureStatus::NoMemory;
  }
  *stream = s;
  return PictureStatus::Ok;
}

// Reads the whole file into a block for the stream.
PictureStatus ReadWholeFile(const std::string& path, std::unique_ptr<GlobalBlock>& block,
                            size_t& size) {
  FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return PictureStatus::CannotOpen;
  // Regular files only: a device or a pipe has no size to read up to and may never answer.
  if (GetFileType(file.get()) != FILE_TYPE_DISK) return PictureStatus::CannotOpen;
  LARGE_INTEGER fileSize;
  if (!GetFileSizeEx(file.get(), &fileSize) || fileSize.QuadPart < 0)
    return PictureStatus::CannotOpen;
  if (fileSize.QuadPart == 0) return PictureStatus::BadFormat;
  if (static_cast<uint64_t>(fileSize.QuadPart) > kMaxPictureBytes) return PictureStatus::TooBig;
  size = static_cast<size_t>(fileSize.QuadPart);

  block.reset(new GlobalBlock(size));
  if (!block->get()) return PictureStatus::NoMemory;
  auto* bytes = static_cast<uint8_t*>(GlobalLock(block->get()));
  if (!bytes) return PictureStatus::NoMemory;
  size_t done = 0;
  while (done < size) {
    const DWORD want = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 20));
    DWORD got = 0;
    if (!ReadFile(file.get(), bytes + done, want, &got, nullptr) || got == 0) break;
    done += got;
  }
  GlobalUnlock(block->get());
  return done == size ? PictureStatus::Ok : PictureStatus::CannotOpen;
}

}  // namespace

CPicture::CPicture() = default;
CPicture::~CPicture() = default;

void CPicture::Release() { loaded_.reset(); }

int CPicture::Width() const { return loaded_ ? loaded_->width : 0; }
int CPicture::Height() const { return loaded_ ? loaded_->height : 0; }

PictureStatus CPicture::LoadFile(const std::string& ansiPath) {
  Release();
  std::unique_ptr<GlobalBlock> block;
  size_t size = 0;
  PictureStatus status = ReadWholeFile(ansiPath, block, size);
  if (status != PictureStatus::Ok) return status;
  IStream* stream = nullptr;
  status = StreamOver(*block, size, &stream);
  if (status != PictureStatus::Ok) return status;
  return LoadStream(stream);
}

PictureStatus CPicture::LoadMemory(const uint8_t* data, size_t size) {
  Release();
  if (!data || size == 0) return PictureStatus::BadFormat;
  if (static_cast<uint64_t>(size) > kMaxPictureBytes) return PictureStatus::TooBig;
  GlobalBlock block(size);
  if (!block.get()) return PictureStatus::NoMemory;
  void* bytes = GlobalLock(block.get());
  if (!bytes) return PictureStatus::NoMemory;
  std::memcpy(bytes, data, size);
  GlobalUnlock(block.get());
  IStream* stream = nullptr;
  const PictureStatus status = StreamOver(block, size, &stream);
  if (status != PictureStatus::Ok) return status;
  return LoadStream(stream);
}

// Decodes the picture and checks its size before anything reads its pixels.
PictureStatus CPicture::LoadStream(IStream* stream) {
  std::unique_ptr<Loaded> loaded(new Loaded);
  if (!loaded->gdiplus.Started()) {
    stream->Release();
    return PictureStatus::NoDecoder;
  }
  // GDI+ keeps its own reference to the stream for as long as it needs the bytes.
  const Gdiplus::GpStatus created = gdip::GdipCreateBitmapFromStream(stream, &loaded->bitmap);
  stream->Release();
  if (created != Gdiplus::Ok || !loaded->bitmap) {
    // GDI+ answers many undecodable pictures with OutOfMemory, so no failure here is
    // taken for a lack of memory.
    loaded->bitmap = nullptr;
    return PictureStatus::BadFormat;
  }
  UINT width = 0, height = 0;
  if (gdip::GdipGetImageWidth(loaded->bitmap, &width) != Gdiplus::Ok ||
      gdip::GdipGetImageHeight(loaded->bitmap, &height) != Gdiplus::Ok)
    return PictureStatus::BadFormat;
  if (width == 0 || height == 0) return PictureStatus::BadFormat;
  if (!PictureSizeAllowed(width, height)) return PictureStatus::TooBig;
  loaded->width = static_cast<int>(width);
  loaded->height = static_cast<int>(height);
  loaded_ = std::move(loaded);
  return PictureStatus::Ok;
}

PictureStatus CPicture::ToRgbImage(escpos::RgbImage& out) const {
  if (!loaded_) return PictureStatus::BadFormat;
  const int width = loaded_->width;
  const int height = loaded_->height;
  escpos::RgbImage image;
  image.width = width;
  image.height = height;
  image.rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);

  // In bands of rows, so that GDI+'s converted copy stays small whatever the picture's size.
  const int bandRows = std::max(1, std::min(height, (1 << 20) / width));
  for (int top = 0; top < height; top += bandRows) {
    const int rows = std::min(bandRows, height - top);
    Gdiplus::GpRect rect(0, top, width, rows);
    Gdiplus::BitmapData data;
    std::memset(&data, 0, sizeof data);
    // Non-premultiplied 8-bit B, G, R, A in memory; the decoder converts any format to it.
    const Gdiplus::GpStatus locked = gdip::GdipBitmapLockBits(
        loaded_->bitmap, &rect, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data);
    if (locked != Gdiplus::Ok) return PictureStatus::BadFormat;  // damage found while decoding
    if (!data.Scan0 || data.Width != static_cast<UINT>(width) ||
        data.Height != static_cast<UINT>(rows)) {
      gdip::GdipBitmapUnlockBits(loaded_->bitmap, &data);
      return PictureStatus::BadFormat;
    }
    const auto* scan0 = static_cast<const uint8_t*>(data.Scan0);
    for (int y = 0; y < rows; ++y) {
      // The stride is signed: a bottom-up buffer has a negative one.
      const uint8_t* src = scan0 + static_cast<ptrdiff_t>(y) * data.Stride;
      uint8_t* dst = image.pixel(0, top + y);
      for (int x = 0; x < width; ++x, src += 4, dst += 3) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
        if (src[3] != 255) escpos::CompositeOverWhite(dst, src[3]);
      }
    }
    gdip::GdipBitmapUnlockBits(loaded_->bitmap, &data);
  }
  out = std::move(image);
  return PictureStatus::Ok;
}

PictureStatus ReadPictureFile(const std::string& ansiPath, escpos::RgbImage& out) {
  CPicture picture;
  const PictureStatus status = picture.LoadFile(ansiPath);
  return status == PictureStatus::Ok ? picture.ToRgbImage(out) : status;
}

PictureStatus ReadPictureMemory(const uint8_t* data, size_t size, escpos::RgbImage& out) {
  CPicture picture;
  const PictureStatus status = picture.LoadMemory(data, size);
  return status == PictureStatus::Ok ? picture.ToRgbImage(out) : status;
}

}  // namespace platform
