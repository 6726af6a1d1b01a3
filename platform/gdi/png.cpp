// Writing surfaces as PNG files: 8-bit RGB, no filtering, the image data
// in stored (uncompressed) deflate blocks, with the zlib stream's Adler-32
// and each chunk's CRC-32.
#include <algorithm>
#include <array>
#include <string>

#include "fileshared.h"
#include "gdistate.h"
#include "platform/file.h"

using namespace platform_gdi;

namespace {

// The CRC covers the bytes from `from` to the end. Chunk passes the offset of the chunk type, so
// the length field is left out while the type and data are covered. The table is built once, on
// the first call.
uint32_t Crc32(const std::string& bytes, size_t from) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = from; i < bytes.size(); ++i) c = table[(c ^ static_cast<BYTE>(bytes[i])) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Writes the value big-endian, most significant byte first.
void Put32(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v >> 24));
  out.push_back(static_cast<char>(v >> 16));
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v));
}

// Writes the data length, then the four-byte type, the data and the CRC of type plus data.
void Chunk(std::string& out, const char* type, const std::string& data) {
  Put32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.append(type, 4);
  out += data;
  Put32(out, Crc32(out, start));
}

}  // namespace

namespace platform_gdi {

std::string EncodePng(const Surface& s) {
  std::string raw;
  // Each row is a filter byte of 0 followed by red, green and blue taken from 0x00RRGGBB. So a 2
  // by 2 surface gives 2 * (1 + 6) = 14 bytes.
  raw.reserve(static_cast<size_t>(s.height) * (1 + 3 * static_cast<size_t>(s.width)));
  for (int y = 0; y < s.height; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < s.width; ++x) {
      const uint32_t p = s.At(x, y);
      raw.push_back(static_cast<char>(p >> 16));
      raw.push_back(static_cast<char>(p >> 8));
      raw.push_back(static_cast<char>(p));
    }
  }
  std::string z;
  z.push_back(0x78);  // deflate, 32K window
  z.push_back(0x01);  // no dictionary, fastest; 0x7801 is a multiple of 31
  size_t at = 0;
  // The image bytes go in stored blocks of at most 65535 bytes. Each block has a final-block flag,
  // its length little-endian and the length's ones' complement. For example, 70000 bytes give
  // blocks of 65535 and 4465. The do-while always writes at least one block.
  do {
    const size_t n = std::min<size_t>(raw.size() - at, 65535);
    const bool last = at + n == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(static_cast<char>(n & 0xFF));
    z.push_back(static_cast<char>(n >> 8));
    z.push_back(static_cast<char>(~n & 0xFF));
    z.push_back(static_cast<char>((~n >> 8) & 0xFF));
    z.append(raw, at, n);
    at += n;
  } while (at < raw.size());
  // The Adler-32 sum of the uncompressed bytes closes the zlib stream, written big-endian.
  uint32_t a = 1, b = 0;
  for (char c : raw) {
    a = (a + static_cast<BYTE>(c)) % 65521;
    b = (b + a) % 65521;
  }
  Put32(z, (b << 16) | a);

  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  Put32(header, static_cast<uint32_t>(s.width));
  Put32(header, static_cast<uint32_t>(s.height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", std::string());
  return png;
}

BOOL WritePng(const Surface* s, LPCSTR path) {
  // A null surface or path, or a surface with no pixels, gives FALSE and no file.
  if (!s || !path || s->width <= 0 || s->height <= 0) return FALSE;
  return platform_file::saveWhole(path, EncodePng(*s)) ? TRUE : FALSE;
}

}  // namespace platform_gdi

extern "C" {

BOOL PlatformWriteBitmapPng(HBITMAP bitmap, LPCSTR path) {
  // The surface is copied under the drawing lock, and encoding and file writing happen after the
  // lock is released.
  Surface copy;
  {
    GdiState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    auto b = s.bitmaps.find(Key(bitmap));
    if (b == s.bitmaps.end()) return FALSE;
    copy = b->second.surface;
  }
  return WritePng(&copy, path);
}

}  // extern "C"
