/*
 * Turns PNG and BMP bytes into RGBA images, and bitmaps back into such files. ReadImage loads a
 * path and picks ReadPng or ReadBmp by the leading bytes; either one returns top-down rows of four
 * bytes per pixel. From there ToBitmap blends the image onto a background colour, while DarkPixels
 * thresholds the result of LuminanceOverWhite into a mask. In the other direction WritePng and
 * WriteBmp encode the whole file in memory and then store it. Malformed input ends in Fail, whose
 * exception text starts with the name the caller passed along.
 */
#include "canvas/BitmapFile.h"

#include <png.h>

#include <bit>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

namespace canvas {

namespace {

[[noreturn]] void Fail(std::string_view name, const std::string& what) {
  throw std::runtime_error(std::string(name) + ": " + what);
}

void CheckDimensions(std::int64_t width, std::int64_t height, const ImageLimits& limits,
                     std::string_view name) {
  if (width > limits.MaxSide || height > limits.MaxSide || width * height > limits.MaxPixels) {
    Fail(name, "image of " + std::to_string(width) + " x " + std::to_string(height) +
                   " pixels is too large");
  }
}

// Little-endian fields of a BMP file, every read checked against the end of the bytes.
class BmpFields {
 public:
  BmpFields(std::span<const std::uint8_t> bytes, std::string_view name)
      : Bytes_(bytes), Name_(name) {}

  std::uint16_t U16(std::size_t at) const {
    Need(at, 2);
    return std::uint16_t(Bytes_[at] | Bytes_[at + 1] << 8);
  }
  std::uint32_t U32(std::size_t at) const {
    Need(at, 4);
    return std::uint32_t(Bytes_[at]) | std::uint32_t(Bytes_[at + 1]) << 8 |
           std::uint32_t(Bytes_[at + 2]) << 16 | std::uint32_t(Bytes_[at + 3]) << 24;
  }
  std::int32_t I32(std::size_t at) const { return std::int32_t(U32(at)); }

 private:
  void Need(std::size_t at, std::size_t size) const {
    // Testing at first keeps the subtraction from wrapping, and comparing the remainder avoids an
    // at + size that could.
    if (at > Bytes_.size() || Bytes_.size() - at < size) Fail(Name_, "truncated BMP header");
  }
  std::span<const std::uint8_t> Bytes_;
  std::string_view Name_;
};

// One colour channel of a 16 or 32 bit BMP pixel, scaled from its mask's width to 8 bits.
class MaskChannel {
 public:
  // For mask 0x7C00 the shift is 10 and Max_ is 31. A zero mask is left out because countr_zero
  // would give 32, an invalid shift for a 32-bit value.
  MaskChannel(std::uint32_t mask, std::uint8_t absent) : Mask_(mask), Absent_(absent) {
    if (mask != 0) {
      Shift_ = std::countr_zero(mask);
      Max_ = std::uint64_t(mask >> Shift_);
    }
  }
  // Max_ has its lowest bit set, so it is a solid run of ones exactly when adding 1 clears them
  // all: 31 & 32 is 0, but mask 0x0500 gives 5 & 6 = 4.
  bool Contiguous() const { return Mask_ == 0 || ((Max_ + 1) & Max_) == 0; }
  std::uint8_t Extract(std::uint32_t pixel) const {
    if (Mask_ == 0) return Absent_;
    const std::uint64_t v = (pixel & Mask_) >> Shift_;
    // Adding half of Max_ rounds to nearest: 5-bit 16 becomes (4080 + 15) / 31 = 132, and 31
    // becomes 255. The 64-bit operands leave room for v * 255 with a mask up to 32 bits wide.
    return std::uint8_t((v * 255 + Max_ / 2) / Max_);
  }

 private:
  std::uint32_t Mask_;
  std::uint8_t Absent_;
  int Shift_ = 0;
  std::uint64_t Max_ = 1;
};

// BMP compression codes.
constexpr std::uint32_t BiRgb = 0;
constexpr std::uint32_t BiRle8 = 1;
constexpr std::uint32_t BiRle4 = 2;
constexpr std::uint32_t BiBitfields = 3;
constexpr std::uint32_t BiAlphaBitfields = 6;

constexpr std::size_t FileHeaderSize = 14;
constexpr std::size_t InfoHeaderSize = 40;

// Files beyond this are refused unread: twice the largest 32-bit BMP the default limits allow.
constexpr std::uintmax_t MaxFileBytes = std::uintmax_t{1} << 31;

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  const std::string name = path.string();
  std::ifstream file(path, std::ios::binary);
  if (!file) Fail(name, "cannot open file");
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) Fail(name, "cannot read file: " + error.message());
  if (size > MaxFileBytes) Fail(name, "file of " + std::to_string(size) + " bytes is too large");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  // Catches a file that shrinks between the size query and the read. An empty file passes here and
  // is turned away by the signature tests in ReadImage.
  if (std::size_t(file.gcount()) != bytes.size()) Fail(name, "cannot read file");
  return bytes;
}

void WriteFileBytes(const std::vector<std::uint8_t>& bytes, const std::filesystem::path& path) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // Closing flushes buffered bytes, so an error that shows up only then, such as a full disk,
  // still reaches the test below.
  if (file) file.close();
  if (!file) Fail(path.string(), "cannot write file");
}

// libpng stops reading once it has the pixels, so a file cut short inside its last chunks would
// pass; walking the chunk lengths up to IEND catches that.
void CheckPngChunks(std::span<const std::uint8_t> bytes, std::string_view name) {
  constexpr std::size_t SignatureSize = 8;
  constexpr std::size_t ChunkOverhead = 12;  // length, type, checksum
  std::size_t at = SignatureSize;
  while (true) {
    // Needs at <= bytes.size(): ReadPng has checked the 8 signature bytes, and the length test
    // below keeps it true after each step.
    if (bytes.size() - at < ChunkOverhead) Fail(name, "truncated PNG file");
    const std::uint32_t length = std::uint32_t(bytes[at]) << 24 |
                                 std::uint32_t(bytes[at + 1]) << 16 |
                                 std::uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
    if (bytes.size() - at - ChunkOverhead < length) Fail(name, "truncated PNG file");
    if (std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0) return;
    at += ChunkOverhead + length;
  }
}

// Frees what libpng's simplified interface holds, whichever way the reader leaves.
struct PngImageGuard {
  png_image* Image;
  ~PngImageGuard() { png_image_free(Image); }
};

void PutLe16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(std::uint8_t(v));
  out.push_back(std::uint8_t(v >> 8));
}

void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  PutLe16(out, v & 0xFFFF);
  PutLe16(out, v >> 16);
}

// 72 dots per inch, the customary resolution recorded in a BMP header.
constexpr std::uint32_t PixelsPerMetre = 2835;

}  // namespace

Image ReadImage(const std::filesystem::path& path, const ImageLimits& limits) {
  const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
  return ReadImage(bytes, path.string(), limits);
}

Image ReadImage(std::span<const std::uint8_t> bytes, std::string_view name,
                const ImageLimits& limits) {
  // The content decides, not the file extension. Each length test comes before the bytes it covers
  // are touched, so input of 0 or 1 bytes falls through to Fail.
  if (bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0)
    return ReadPng(bytes, name, limits);
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return ReadBmp(bytes, name, limits);
  Fail(name, "not a PNG or BMP file");
}

Image ReadPng(std::span<const std::uint8_t> bytes, std::string_view name,
              const ImageLimits& limits) {
  // Repeated for direct callers; it also guarantees the 8 bytes that CheckPngChunks skips.
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) Fail(name, "not a PNG file");
  png_image image;
  // A zeroed struct holds no libpng state, so the guard can free it even when begin_read fails.
  // The version must be set before that call, which refuses a mismatch.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  CheckPngChunks(bytes, name);
  const PngImageGuard guard{&image};
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
    Fail(name, std::string("invalid PNG: ") + image.message);
  }
  // Without the flag libpng takes 16-bit samples lacking gamma information as linear light and
  // brightens them; drawings mean the values they store.
  image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  // Only the header has been parsed so far, so an oversized image is refused before its pixels are
  // allocated.
  CheckDimensions(image.width, image.height, limits, name);
  // begin_read stored the file's own format here. Asking for RGBA makes libpng convert to 8 bits
  // per channel, and PNG_IMAGE_SIZE depends on it, so it must precede the resize.
  image.format = PNG_FORMAT_RGBA;
  Image out;
  out.Width = std::int32_t(image.width);
  out.Height = std::int32_t(image.height);
  out.Rgba.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, out.Rgba.data(), 0, nullptr) == 0) {
    Fail(name, std::string("invalid PNG: ") + image.message);
  }
  return out;
}

// Checks run in the order header, masks, palette, pixel range, and the image is allocated only
// once they pass. After that only a palette index can still be refused while decoding. Rows come
// out top-down whichever way the file stores them.
Image ReadBmp(std::span<const std::uint8_t> bytes, std::string_view name,
              const ImageLimits& limits) {
  if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') Fail(name, "not a BMP file");
  const BmpFields in(bytes, name);
  const std::uint32_t dataOffset = in.U32(10);
  const std::uint32_t headerSize = in.U32(14);
  // BITMAPINFOHEADER and its V2, V3, V4 and V5 extensions; the OS/2 headers are not read.
  if (headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
      headerSize != 124) {
    Fail(name, "unsupported BMP header size " + std::to_string(headerSize));
  }
  in.U32(FileHeaderSize + headerSize - 4);  // the whole header is present
  const std::int64_t width = in.I32(18);
  const std::int64_t rawHeight = in.I32(22);
  const std::uint16_t planes = in.U16(26);
  const std::uint16_t bitCount = in.U16(28);
  const std::uint32_t compression = in.U32(30);
  const std::uint32_t coloursUsed = in.U32(46);

  if (planes != 1) Fail(name, "BMP plane count " + std::to_string(planes) + " is not 1");
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
      bitCount != 32) {
    Fail(name, "unsupported BMP bit depth " + std::to_string(bitCount));
  }
  if (compression == BiRle8 || compression == BiRle4) {
    Fail(name, "unsupported BMP compression " + std::to_string(compression) +
                   (compression == BiRle8 ? " (RLE8)" : " (RLE4)"));
  }
  const bool masked = compression == BiBitfields || compression == BiAlphaBitfields;
  if (compression != BiRgb && !masked) {
    Fail(name, "unsupported BMP compression " + std::to_string(compression));
  }
  if (masked && bitCount != 16 && bitCount != 32) {
    Fail(name, "unsupported BMP compression " + std::to_string(compression) + " with " +
                   std::to_string(bitCount) + " bits per pixel");
  }
  const bool topDown = rawHeight < 0;
  // Held in 64 bits, so the lowest 32-bit height, -2147483648, can be negated without overflow.
  const std::int64_t height = topDown ? -rawHeight : rawHeight;
  if (width <= 0 || width > limits.MaxSide) {
    Fail(name, "BMP width " + std::to_string(width) + " is out of range");
  }
  if (height == 0 || height > limits.MaxSide) {
    Fail(name, "BMP height " + std::to_string(rawHeight) + " is out of range");
  }
  CheckDimensions(width, height, limits, name);

  // Tracks the first byte past everything read as header; masks and palette push it on, and the
  // pixel data may not start before it.
  std::size_t headerEnd = FileHeaderSize + headerSize;
  std::uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  if (masked) {
    if (headerSize == InfoHeaderSize) {
      // The masks follow a plain info header: three, or four with alpha.
      const int count = compression == BiAlphaBitfields ? 4 : 3;
      for (int i = 0; i < count; ++i) masks[i] = in.U32(headerEnd + 4 * std::size_t(i));
      headerEnd += 4 * std::size_t(count);
    } else {
      // Headers of 52 bytes or more contain the masks themselves, at 14 + 40 = 54, so headerEnd
      // stays put; from 56 bytes on, alpha follows at 54 + 12 = 66.
      for (int i = 0; i < 3; ++i) masks[i] = in.U32(54 + 4 * std::size_t(i));
      if (headerSize >= 56) masks[3] = in.U32(66);
    }
    for (std::uint32_t m : masks) {
      if (bitCount == 16 && m > 0xFFFF) Fail(name, "BMP bit mask exceeds 16 bits per pixel");
    }
    if ((masks[0] & masks[1]) | (masks[0] & masks[2]) | (masks[1] & masks[2]) |
        (masks[3] & (masks[0] | masks[1] | masks[2]))) {
      Fail(name, "BMP bit masks overlap");
    }
  } else if (bitCount == 16) {
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  } else if (bitCount == 32) {
    masks[0] = 0xFF0000;
    masks[1] = 0x00FF00;
    masks[2] = 0x0000FF;
  }
  // The second value is used when a mask is 0: a missing colour reads as 0, a missing alpha as
  // opaque.
  const MaskChannel channels[4] = {{masks[0], 0}, {masks[1], 0}, {masks[2], 0}, {masks[3], 255}};
  for (const MaskChannel& c : channels) {
    if (!c.Contiguous()) Fail(name, "BMP bit mask is not contiguous");
  }

  // Palette entries are blue, green, red, unused.
  std::uint32_t paletteSize = 0;
  const std::size_t paletteAt = headerEnd;
  if (bitCount <= 8) {
    const std::uint32_t most = 1u << bitCount;
    if (coloursUsed > most) {
      Fail(name, "BMP palette of " + std::to_string(coloursUsed) + " colours is too large for " +
                     std::to_string(bitCount) + " bits per pixel");
    }
    // A count of 0 means a full table: at 4 bits, 16 entries or 64 bytes.
    paletteSize = coloursUsed != 0 ? coloursUsed : most;
    headerEnd += 4 * std::size_t(paletteSize);
    if (headerEnd > bytes.size()) Fail(name, "truncated BMP palette");
  }
  if (dataOffset < headerEnd) {
    Fail(name, "BMP pixel data offset " + std::to_string(dataOffset) + " overlaps the header");
  }
  // Must come before the truncation test below, whose subtraction would wrap for an offset past
  // the end.
  if (dataOffset > bytes.size()) {
    Fail(name, "BMP pixel data offset " + std::to_string(dataOffset) + " is outside the file");
  }
  // Rows are padded to 4 bytes. Width 5 at 24 bits is 120 bits: stride 16, rowBytes 15. Width 10
  // at 1 bit gives stride 4, rowBytes 2.
  const std::uint64_t rowBits = std::uint64_t(width) * bitCount;
  const std::uint64_t stride = (rowBits + 31) / 32 * 4;
  const std::uint64_t rowBytes = (rowBits + 7) / 8;
  // The last row may lack its padding.
  if (bytes.size() - dataOffset < stride * std::uint64_t(height - 1) + rowBytes) {
    Fail(name, "BMP pixel data is truncated");
  }

  Image image;
  image.Width = std::int32_t(width);
  image.Height = std::int32_t(height);
  image.Rgba.resize(std::size_t(width) * std::size_t(height) * 4);
  for (std::int64_t r = 0; r < height; ++r) {
    const std::uint8_t* src = bytes.data() + dataOffset + std::size_t(r) * stride;
    // In a bottom-up file of height 3, stored row 0 lands in image row 2.
    std::uint8_t* dst =
        image.Rgba.data() + std::size_t(topDown ? r : height - 1 - r) * std::size_t(width) * 4;
    for (std::int64_t x = 0; x < width; ++x, dst += 4) {
      switch (bitCount) {
        case 1:
        case 4:
        case 8: {
          // The leftmost pixel occupies the highest bits of its byte. At 4 bits, x = 0 shifts by 4
          // and x = 1 by 0; at 1 bit, x = 9 reads byte 1 with shift 6.
          const std::uint64_t bit = std::uint64_t(x) * bitCount;
          const unsigned shift = unsigned(8 - bitCount - bit % 8);
          const std::uint32_t index = (src[bit / 8] >> shift) & ((1u << bitCount) - 1);
          if (index >= paletteSize) {
            Fail(name, "BMP pixel index " + std::to_string(index) + " is outside the palette of " +
                           std::to_string(paletteSize) + " colours");
          }
          const std::uint8_t* entry = bytes.data() + paletteAt + 4 * std::size_t(index);
          dst[0] = entry[2];
          dst[1] = entry[1];
          dst[2] = entry[0];
          dst[3] = 255;
          break;
        }
        case 24: {
          const std::uint8_t* p = src + 3 * x;
          dst[0] = p[2];
          dst[1] = p[1];
          dst[2] = p[0];
          dst[3] = 255;
          break;
        }
        default: {
          const std::uint8_t* p = src + (bitCount / 8) * x;
          std::uint32_t v = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
          // A 16-bit pixel has only two bytes, so reading four could run past the end of the data.
          if (bitCount == 32) v |= std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
          for (int c = 0; c < 4; ++c) dst[c] = channels[c].Extract(v);
          break;
        }
      }
    }
  }
  return image;
}

// Feeds libpng packed 8-bit RGB without the constant top byte of each stored word, so the result
// has no alpha channel.
std::vector<std::uint8_t> EncodePng(const Bitmap& bitmap) {
  if (bitmap.Empty()) throw std::runtime_error("cannot encode an empty bitmap as PNG");
  std::vector<std::uint8_t> rgb;
  rgb.reserve(std::size_t(bitmap.Width()) * std::size_t(bitmap.Height()) * 3);
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    const std::uint32_t* row = bitmap.Row(y);
    for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
      const Color c = ToColor(row[x]);
      rgb.push_back(std::uint8_t(c));
      rgb.push_back(std::uint8_t(c >> 8));
      rgb.push_back(std::uint8_t(c >> 16));
    }
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(bitmap.Width());
  image.height = png_uint_32(bitmap.Height());
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // A first pass without an output buffer only measures the encoded size.
  if (png_image_write_get_memory_size(image, size, 0, rgb.data(), 0, nullptr) == 0) {
    throw std::runtime_error(std::string("cannot encode PNG: ") + image.message);
  }
  std::vector<std::uint8_t> out(size);
  if (png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr) == 0) {
    throw std::runtime_error(std::string("cannot encode PNG: ") + image.message);
  }
  out.resize(size);
  return out;
}

std::vector<std::uint8_t> EncodeBmp(const Bitmap& bitmap) {
  if (bitmap.Empty()) throw std::runtime_error("cannot encode an empty bitmap as BMP");
  const std::uint32_t width = std::uint32_t(bitmap.Width());
  const std::uint32_t height = std::uint32_t(bitmap.Height());
  // Rounds a row up to 4 bytes: width 5 takes 15 bytes and a stride of 16.
  const std::uint32_t stride = (width * 3 + 3) / 4 * 4;
  const std::uint32_t offset = FileHeaderSize + InfoHeaderSize;
  std::vector<std::uint8_t> out;
  out.reserve(offset + std::size_t(stride) * height);
  out.push_back('B');
  out.push_back('M');
  // Fits 32 bits because Bitmap::MaxPixels caps the data at 805,306,368 bytes plus at most 3
  // padding bytes a row.
  PutLe32(out, offset + stride * height);
  PutLe32(out, 0);  // reserved
  PutLe32(out, offset);
  PutLe32(out, InfoHeaderSize);
  PutLe32(out, width);
  PutLe32(out, height);  // positive: bottom-up
  PutLe16(out, 1);       // planes
  PutLe16(out, 24);
  PutLe32(out, BiRgb);
  PutLe32(out, stride * height);
  PutLe32(out, PixelsPerMetre);
  PutLe32(out, PixelsPerMetre);
  PutLe32(out, 0);  // colours used
  PutLe32(out, 0);  // important colours
  // Last row first, to match the positive height in the header.
  for (std::int32_t y = bitmap.Height() - 1; y >= 0; --y) {
    const std::uint32_t* row = bitmap.Row(y);
    for (std::uint32_t x = 0; x < width; ++x) {
      const Color c = ToColor(row[x]);
      out.push_back(std::uint8_t(c >> 16));
      out.push_back(std::uint8_t(c >> 8));
      out.push_back(std::uint8_t(c));
    }
    out.resize(out.size() + (stride - width * 3), 0);
  }
  return out;
}

void WritePng(const Bitmap& bitmap, const std::filesystem::path& path) {
  if (bitmap.Empty()) Fail(path.string(), "cannot write an empty bitmap");
  // The encoding is finished before the file is opened and truncated, so a failure in it leaves an
  // existing file untouched.
  WriteFileBytes(EncodePng(bitmap), path);
}

void WriteBmp(const Bitmap& bitmap, const std::filesystem::path& path) {
  if (bitmap.Empty()) Fail(path.string(), "cannot write an empty bitmap");
  WriteFileBytes(EncodeBmp(bitmap), path);
}

// Throws std::invalid_argument through the Bitmap constructor when the image is beyond Bitmap's
// limits. The result is opaque; alpha is used up in the blend.
Bitmap ToBitmap(const Image& image, Color background) {
  Bitmap bitmap(image.Width, image.Height);
  const std::uint8_t bg[3] = {std::uint8_t(background), std::uint8_t(background >> 8),
                              std::uint8_t(background >> 16)};
  for (std::int32_t y = 0; y < image.Height; ++y) {
    std::uint32_t* row = bitmap.Row(y);
    for (std::int32_t x = 0; x < image.Width; ++x) {
      const std::uint8_t* p = image.At(x, y);
      const unsigned a = p[3];
      Color c = 0;
      for (int i = 0; i < 3; ++i) {
        // Adding 127 rounds to nearest: a sample of 200 at alpha 128 over 255 gives (25600 + 32385
        // + 127) / 255 = 227. Sample i goes to byte i, as red is the low byte of Color.
        c |= Color((p[i] * a + bg[i] * (255 - a) + 127) / 255) << (8 * i);
      }
      row[x] = ToPixel(c);
    }
  }
  return bitmap;
}

std::vector<std::uint8_t> LuminanceOverWhite(const Image& image) {
  std::vector<std::uint8_t> out(std::size_t(image.Width) * std::size_t(image.Height));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::uint8_t* p = image.Rgba.data() + 4 * i;
    // Rec. 601 luma weights, in thousandths.
    const unsigned luma = (299u * p[0] + 587u * p[1] + 114u * p[2] + 500) / 1000;
    const unsigned a = p[3];
    // White shows through by 255 - a: full transparency gives 255 whatever the colour, and black
    // at alpha 128 gives (32385 + 127) / 255 = 127.
    out[i] = std::uint8_t((luma * a + 255 * (255 - a) + 127) / 255);
  }
  return out;
}

// The mask holds 1 for ink and 0 otherwise. The comparison is strict: at threshold 128, luminance
// 127 is ink and 128 is not. A threshold of 0 or less marks nothing, and one above 255 marks every
// pixel, transparent ones included.
InkMask DarkPixels(const Image& image, int threshold) {
  InkMask mask;
  mask.Width = image.Width;
  mask.Height = image.Height;
  mask.Ink = LuminanceOverWhite(image);
  for (std::uint8_t& v : mask.Ink) v = int(v) < threshold ? 1 : 0;
  return mask;
}

}  // namespace canvas
