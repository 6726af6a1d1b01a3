// The cache file against what the file holds: an in-memory copy for random
// walks, files changed behind the cache for what it keeps, descriptors that
// must stay open, and the failures it must report.
#include "pellax/cachefile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>

#include "platform/memory.h"
#include "testing/TempFolder.h"

namespace {

// Each test gets its own temporary folder; files are written into it by Write.
class CacheFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.ok()); }

  // Replaces the whole file with the bytes and returns its path, so a test can also rewrite a file
  // the cache has open.
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = dir_ + "/" + name;
    testsupport::WriteWholeFile(path, bytes);
    return path;
  }

  testsupport::TempFolder folder_{"pellax-cache-"};  // removed with all it holds when the test ends
  // Must stay declared after folder_: members are built in declaration order, so dir_ reads the
  // path of a folder already made.
  const std::string dir_ = folder_.path();
};

// Bytes whose value tells their position, so that a byte read from the
// wrong place shows; never NUL, and different at every position for
// different salts (0 to 2).
std::string Pattern(size_t n, int salt = 0) {
  // The value is (i * 7 + i / 256 + salt * 64) % 255 + 1, always between 1 and 255; for example
  // position 0 is 1 with salt 0 and 65 with salt 1.
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + (i >> 8) + salt * 64) % 255 + 1);
  return s;
}

// Catches the file exception a call throws; its cause, or -1 when none.
template <class F>
int CauseOf(F f, LONG* osError = nullptr) {
  // The file exceptions here are thrown as pointers; the cause and OS error are read before Delete
  // frees the exception, and any other exception passes through.
  try {
    f();
  } catch (CFileException* e) {
    int cause = e->m_cause;
    if (osError) *osError = e->m_lOsError;
    e->Delete();
    return cause;
  }
  return -1;
}

// The block size shows as the first position whose byte comes from the file
// as it is now, after only the first block was read before the file changed.
TEST_F(CacheFileTest, BlockSizeFollowsTotalAndCount) {
  // The cases expect total / count raised to a power of two, with 8 as the least: 1000 / 3 = 333
  // gives 512, 17 / 1 gives 32, 9 / 1 gives 16; a count of 0 acts as 1, so {1024, 0} gives 1024.
  struct Case {
    int total, count;
    ULONGLONG block;
  } cases[] = {
      {1000, 3, 512}, {10, 4, 8},  {65536, 2, 32768}, {64, 8, 8}, {17, 1, 32},
      {0, 0, 8},      {-5, -1, 8}, {1024, 0, 1024},   {9, 1, 16}, {4096, 3, 2048},
  };
  std::string path = Write("f", Pattern(70000));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.total) + "/" + std::to_string(c.count));
    CCacheFile f(path.c_str(), CFile::modeRead, c.total, c.count);
    int ok = 0;
    // Loads the first block with the old bytes before the file is rewritten.
    f.ReadByte(&ok);
    ASSERT_EQ(ok, 1);
    testsupport::WriteWholeFile(path, Pattern(70000, 1));
    std::string now = Pattern(70000, 1);
    ULONGLONG p = 0;
    // Positions still served from the cached first block give the old pattern, which differs from
    // the new one everywhere, so the first match marks where the next block starts.
    for (; p < 70000; ++p) {
      f.Seek(static_cast<LONGLONG>(p), CFile::begin);
      if (f.ReadByte(&ok) == static_cast<BYTE>(now[p])) break;
    }
    EXPECT_EQ(p, c.block);
    // Puts the old bytes back so the next case again starts from the first pattern.
    testsupport::WriteWholeFile(path, Pattern(70000));
  }
}

// Random walks of every operation against a copy of the file in memory.
TEST_F(CacheFileTest, RandomWalkMatchesTheFile) {
  // A fixed seed makes every walk, and any failure, repeat exactly.
  std::mt19937 rng(12345);
  // Lengths of 0 and 1, lengths that are whole blocks (256, 1000) and one that is not (1003), so
  // the last block is sometimes partial.
  for (size_t length : {size_t{0}, size_t{1}, size_t{256}, size_t{1000}, size_t{1003}}) {
    std::string data(length, '\0');
    // About a quarter of the bytes are 0, so string reads often stop at a NUL.
    for (char& c : data) c = static_cast<char>(rng() % 4 == 0 ? 0 : rng() % 256);
    std::string path = Write("walk" + std::to_string(length), data);
    for (int block : {8, 16}) {
      for (int buffers = 1; buffers <= 3; ++buffers) {
        SCOPED_TRACE(std::to_string(length) + " bytes, block " + std::to_string(block) + ", " +
                     std::to_string(buffers) + " buffers");
        // A total of block * buffers spread over `buffers` gives blocks of exactly `block` bytes,
        // since 8 and 16 are powers of two.
        CCacheFile f(path.c_str(), CFile::modeRead, block * buffers, buffers);
        ULONGLONG pos = 0;
        // The model's byte at p, or 0 past the end, which is what a peek at the end must give.
        auto at = [&](ULONGLONG p) { return p < length ? static_cast<BYTE>(data[p]) : BYTE{0}; };
        for (int step = 0; step < 3000; ++step) {
          // When advance is 0, a read leaves the position where it was, and the model does not
          // move either.
          int advance = static_cast<int>(rng() % 2);
          int ok = -1;
          switch (rng() % 9) {
            case 0: {
              UINT origin = rng() % 3;
              // Offsets run from -20 to length + 19 around each origin (0 begin, 1 current, 2
              // end), so seeks before the start and past the end occur.
              LONGLONG off = static_cast<LONGLONG>(rng() % (length + 40)) - 20;
              LONGLONG base = origin == 0   ? 0
                              : origin == 1 ? static_cast<LONGLONG>(pos)
                                            : static_cast<LONGLONG>(length);
              LONGLONG target = base + off;
              // An illegal target throws badSeek and pos is left as is; the check after the switch
              // then proves the object did not move.
              if (target < 0 || target > static_cast<LONGLONG>(length)) {
                EXPECT_EQ(CauseOf([&] { f.Seek(off, origin); }), CFileException::badSeek);
              } else {
                EXPECT_EQ(f.Seek(off, origin), target);
                pos = static_cast<ULONGLONG>(target);
              }
              break;
            }
            case 1: {
              UINT count = rng() % 50;
              char buf[64];
              std::memset(buf, 0x5a, sizeof buf);
              // Read gives the lesser of the count asked and the bytes left; the 0x5a just past
              // them shows nothing more was written.
              UINT want = static_cast<UINT>(std::min<ULONGLONG>(count, length - pos));
              ASSERT_EQ(f.Read(buf, count, advance), want);
              EXPECT_EQ(std::string(buf, want), data.substr(pos, want));
              EXPECT_EQ(buf[want], 0x5a);
              if (advance) pos += want;
              break;
            }
            case 2:
            case 3:
            case 4: {
              int bytes = 1 << (rng() % 3);
              DWORD want = 0;
              bool fits = length - pos >= static_cast<ULONGLONG>(bytes);
              // Builds the expected value little-endian from the highest byte down: bytes 0x34,
              // 0x12 at pos give 0x1234. With too few bytes left, the result is 0, ok is 0 and
              // nothing moves.
              for (int i = bytes - 1; fits && i >= 0; --i) want = (want << 8) | at(pos + i);
              DWORD got = bytes == 1   ? f.ReadByte(&ok, advance)
                          : bytes == 2 ? f.ReadWord(&ok, advance)
                                       : f.ReadDword(&ok, advance);
              EXPECT_EQ(got, want);
              EXPECT_EQ(ok, fits ? 1 : 0);
              if (fits && advance) pos += bytes;
              break;
            }
            case 5: {
              int max = static_cast<int>(rng() % 40) - 2;
              char buf[64];
              std::memset(buf, 0x5a, sizeof buf);
              LONGLONG left = static_cast<LONGLONG>(length - pos);
              // At most max bytes are taken, and none when max is 0 or negative.
              LONGLONG cut = std::min<LONGLONG>(max, left);
              std::string want;
              size_t moved = 0;
              if (cut > 0) {
                std::string chunk = data.substr(pos, static_cast<size_t>(cut));
                size_t nul = chunk.find('\0');
                want = nul == std::string::npos ? chunk : chunk.substr(0, nul);
                // The copy stops at a NUL, but the position moves past the NUL too: chunk "ab\0c"
                // gives "ab" and moves 3.
                moved = nul == std::string::npos ? chunk.size() : nul + 1;
              }
              ASSERT_EQ(f.ReadString(buf, max, advance), static_cast<int>(want.size()));
              EXPECT_EQ(std::string(buf), want);
              // The string and its NUL fill at most cut + 1 bytes, so the byte after them must
              // still be 0x5a.
              EXPECT_EQ(buf[std::max<LONGLONG>(cut, 0) + 1], 0x5a);
              if (advance) pos += moved;
              break;
            }
            case 6:
              // A peek that never moves; at the end it gives 0.
              EXPECT_EQ(f.ReadByteForSureWithoutMove(), at(pos));
              break;
            case 7:
              if (rng() % 2) {
                EXPECT_EQ(f.SeekToEnd(), length);
                pos = length;
              } else {
                f.SeekToBegin();
                pos = 0;
              }
              break;
            default:
              EXPECT_EQ(f.IsFileEnd(), pos == length ? TRUE : FALSE);
              break;
          }
          // After every step the object's position must equal the model's, which also checks that
          // failed seeks and short reads did not move it.
          ASSERT_EQ(f.GetPosition(), pos) << "step " << step;
        }
      }
    }
  }
}

TEST_F(CacheFileTest, EdgeCasesOfTheReader) {
  // An empty file.
  {
    CCacheFile f(Write("empty", "").c_str(), CFile::modeRead, 64, 2);
    int ok = 1;
    // An empty file reads as an end: the byte is 0 and ok is cleared to 0.
    EXPECT_EQ(f.GetLength(), 0u);
    EXPECT_TRUE(f.IsFileEnd());
    EXPECT_EQ(f.ReadByte(&ok), 0);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(f.SeekToEnd(), 0u);
    EXPECT_EQ(f.GetPosition(), 0u);
  }
  std::string data = Pattern(100);
  CCacheFile f(Write("f", data).c_str(), CFile::modeRead, 32, 2);  // blocks of 16
  // A double word across two blocks, little-endian.
  f.Seek(14, CFile::begin);
  int ok = 0;
  // Bytes 14 to 17 span the end of block 0 and the start of block 1, and advance 0 leaves the
  // position at 14.
  EXPECT_EQ(f.ReadDword(&ok, 0), static_cast<DWORD>(static_cast<BYTE>(data[14]) | static_cast<BYTE>(data[15]) << 8 |
                                                    static_cast<BYTE>(data[16]) << 16 |
                                                    static_cast<DWORD>(static_cast<BYTE>(data[17])) << 24));
  EXPECT_EQ(f.GetPosition(), 14u);
  // The default advances, here by 2, to 16.
  EXPECT_EQ(f.ReadWord(&ok), static_cast<WORD>(static_cast<BYTE>(data[14]) | static_cast<BYTE>(data[15]) << 8));
  EXPECT_EQ(f.GetPosition(), 16u);
  // Seeks outside the file throw badSeek with OS error -1 and move nothing.
  f.Seek(5, CFile::begin);
  // From position 5: -6 from the current position gives -1 and 96 gives 101, both outside 0 to
  // 100; LLONG_MAX and LLONG_MIN would overflow if simply added to the position.
  struct Bad {
    LONGLONG offset;
    UINT origin;
  } bad[] = {{-1, 0}, {1, 2}, {101, 0}, {-6, 1}, {96, 1}, {LLONG_MAX, 1}, {LLONG_MIN, 2}};
  for (const Bad& b : bad) {
    LONG os = 0;
    EXPECT_EQ(CauseOf([&] { f.Seek(b.offset, b.origin); }, &os), CFileException::badSeek);
    EXPECT_EQ(os, -1);
    EXPECT_EQ(f.GetPosition(), 5u);
  }
  // An unknown origin gives -1 without throwing and without moving.
  EXPECT_EQ(f.Seek(0, 3), -1);
  EXPECT_EQ(f.GetPosition(), 5u);
  EXPECT_EQ(f.Seek(0, CFile::end), 100);
  EXPECT_EQ(f.ReadByteForSureWithoutMove(), 0);  // at the end, never a byte of another block
  // A string without NUL gets one after exactly the maximum, across blocks.
  f.Seek(3, CFile::begin);
  char buf[64];
  std::memset(buf, 0x5a, sizeof buf);
  // The pattern has no NUL, so exactly 40 bytes are read, from 3 through 42 across three blocks,
  // and the position moves to 43.
  EXPECT_EQ(f.ReadString(buf, 40), 40);
  EXPECT_EQ(std::string(buf), data.substr(3, 40));
  EXPECT_EQ(f.GetPosition(), 43u);
  // Bad input: a clear result, nothing written, nothing moved.
  EXPECT_EQ(f.Read(nullptr, 5), 0u);
  EXPECT_EQ(f.ReadString(nullptr, 5), 0);
  // A maximum of 0 or less still writes the terminating NUL at buf[0] and nothing after it.
  for (int max : {0, -1, INT_MIN}) {
    std::memset(buf, 0x5a, sizeof buf);
    EXPECT_EQ(f.ReadString(buf, max), 0);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(buf[1], 0x5a);
  }
  EXPECT_EQ(f.GetPosition(), 43u);
  EXPECT_EQ(f.ReadUntil(buf, 4, 0, 10, 1), 0);
  // Reads the 4 bytes at 43 and moves the position.
  EXPECT_EQ(f.ReadHuge(buf, 4, 1), 4u);
  EXPECT_EQ(std::string(buf, 4), data.substr(43, 4));
}

// Which blocks stay is seen by changing the file behind the cache: a kept
// block still gives the old bytes, a block read again gives the new ones.
TEST_F(CacheFileTest, LeastRecentlyUsedBlockIsReplaced) {
  // Blocks are 8 bytes; reads lists the blocks touched in order. In {2, {0, 1, 0, 2}} the second
  // read of 0 leaves 1 least recently used, so reading 2 replaces 1 and keeps 0 and 2.
  struct Case {
    int buffers;
    std::vector<int> reads;
    std::vector<int> kept, evicted;
  } cases[] = {
      {2, {0, 1, 0, 2}, {0, 2}, {1}},          {2, {0, 1, 1, 2}, {1, 2}, {0}}, {3, {0, 1, 2, 0, 3}, {0, 2, 3}, {1}},
      {3, {0, 1, 2, 1, 0, 3}, {0, 1, 3}, {2}}, {1, {0, 1}, {1}, {0}},
  };
  std::string old = Pattern(64), now = Pattern(64, 3);
  for (const Case& c : cases) {
    std::string path = Write("lru", old);
    CCacheFile f(path.c_str(), CFile::modeRead, 8 * c.buffers, c.buffers);
    int ok = 0;
    for (int b : c.reads) {
      // Byte b * 8 + 1 lies in block b, so each read loads or touches that block.
      f.Seek(b * 8 + 1, CFile::begin);
      f.ReadByte(&ok);
    }
    testsupport::WriteWholeFile(path, now);
    // Kept blocks are checked first: reading an evicted block loads it again and could push out a
    // kept one.
    for (int b : c.kept) {
      f.Seek(b * 8 + 2, CFile::begin);
      EXPECT_EQ(f.ReadByte(&ok), static_cast<BYTE>(old[b * 8 + 2])) << "block " << b;
    }
    for (int b : c.evicted) {
      f.Seek(b * 8 + 2, CFile::begin);
      EXPECT_EQ(f.ReadByte(&ok), static_cast<BYTE>(now[b * 8 + 2])) << "block " << b;
    }
  }
}

// A file cut shorter behind the cache: the read throws endOfFile instead of
// handing out bytes left in the buffer by another block.
TEST_F(CacheFileTest, ShrunkFileRaisesInsteadOfStaleBytes) {
  std::string path = Write("shrink", Pattern(64));
  // A total of 16 over one buffer gives one 16-byte block.
  CCacheFile f(path.c_str(), CFile::modeRead, 16, 1);  // one buffer of 16
  f.Seek(40, CFile::begin);
  int ok = 0;
  // Position 40 lies in block 2, bytes 32 to 47.
  f.ReadByte(&ok);  // the buffer holds block 2
  ASSERT_EQ(truncate(path.c_str(), 20), 0);
  // The seek to 50 is expected not to throw, but block 3 now lies past the 20 bytes left, so
  // reading it must fail.
  f.Seek(50, CFile::begin);
  EXPECT_EQ(CauseOf([&] { f.ReadByte(&ok); }), CFileException::endOfFile);
  char buf[8];
  EXPECT_EQ(CauseOf([&] { f.Read(buf, 4); }), CFileException::endOfFile);
  // The failed reads leave the position at 50.
  EXPECT_EQ(f.GetPosition(), 50u);
  EXPECT_EQ(CauseOf([&] { f.ReadByteForSureWithoutMove(); }), CFileException::endOfFile);
}

TEST_F(CacheFileTest, WithoutFileReadsAsEmptyFile) {
  std::string path = Write("f", Pattern(40));
  // Four objects without a file: one never opened, one closed, one aborted, one built from the
  // null handle; each must read as an empty file.
  CCacheFile none;
  CCacheFile closed(path.c_str(), CFile::modeRead, 16, 2);
  closed.Seek(20, CFile::begin);
  closed.Close();
  CCacheFile aborted(path.c_str(), CFile::modeRead, 16, 2);
  aborted.Abort();
  CCacheFile nullHandle(CFile::hFileNull, 16, 2);
  for (CCacheFile* f : {&none, &closed, &aborted, &nullHandle}) {
    int ok = 1;
    char buf[8] = "xxxxxxx";
    EXPECT_EQ(f->GetLength(), 0u);
    EXPECT_EQ(f->GetPosition(), 0u);
    EXPECT_TRUE(f->IsFileEnd());
    EXPECT_EQ(f->ReadByte(&ok), 0);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(f->ReadDword(&ok), 0u);
    EXPECT_EQ(f->ReadByteForSureWithoutMove(), 0);
    EXPECT_EQ(f->Read(buf, 4), 0u);
    EXPECT_EQ(f->ReadString(buf, 4), 0);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(f->Seek(0, CFile::end), 0);
    EXPECT_EQ(CauseOf([&] { f->Seek(1, CFile::begin); }), CFileException::badSeek);
    EXPECT_EQ(f->SeekToEnd(), 0u);
    EXPECT_EQ(f->GetFileHandle(), CFile::hFileNull);
    CFileStatus st;
    EXPECT_FALSE(f->GetStatus(st));
    char name[MAX_PATH] = "x";
    f->GetFilePath(name);
    EXPECT_STREQ(name, "");
    // Closing and aborting again must be accepted.
    f->Close();
    f->Abort();
  }
  // A closed object opens again.
  EXPECT_TRUE(closed.Open(path.c_str(), CFile::modeRead));
  // The closed object holds a file again, so its length is the file's 40 bytes.
  EXPECT_EQ(closed.GetLength(), 40u);
  EXPECT_FALSE(closed.Open(path.c_str(), CFile::modeRead)) << "a file is held already";
  CFileException e;
  // A missing file sets the exception's cause and leaves the object without a file.
  EXPECT_FALSE(none.Open((dir_ + "/missing").c_str(), CFile::modeRead, &e));
  EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
  EXPECT_EQ(none.GetLength(), 0u);
}

// The descriptor stays the caller's however the object lets go of it.
TEST_F(CacheFileTest, DescriptorStaysOpen) {
  std::string data = Pattern(100);
  std::string path = Write("fd", data);
  // The object lets go of the descriptor through the destructor alone (0), Close (1) or Abort (2).
  for (int how = 0; how < 3; ++how) {
    int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // The object takes its starting position from the descriptor's offset, which the next checks
    // read as 30.
    ASSERT_EQ(lseek(fd, 30, SEEK_SET), 30);
    {
      CCacheFile f(fd, 32, 2);
      EXPECT_EQ(f.GetLength(), 100u);
      EXPECT_EQ(f.GetPosition(), 30u);
      int ok = 0;
      EXPECT_EQ(f.ReadByte(&ok), static_cast<BYTE>(data[30]));
      f.Seek(70, CFile::begin);
      EXPECT_EQ(f.GetFileHandle(), fd);
      EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 70) << "the descriptor stands at the logical position";
      CFileStatus st;
      EXPECT_TRUE(f.GetStatus(st));
      EXPECT_EQ(st.m_size, 100u);
      if (how == 1) f.Close();
      if (how == 2) f.Abort();
    }
    // F_GETFD gives -1 only for a descriptor that is not open, and the pread then shows it still
    // reads the file.
    EXPECT_NE(fcntl(fd, F_GETFD), -1) << "closed by way " << how;
    char c = 0;
    EXPECT_EQ(pread(fd, &c, 1, 5), 1);
    EXPECT_EQ(c, data[5]);
    close(fd);
  }
  // A descriptor past the end starts at the end; a descriptor that is not
  // open throws, and leaves nothing behind.
  int fd = open(path.c_str(), O_RDONLY);
  // An offset of 500 lies past the 100-byte file, so the object starts at 100.
  lseek(fd, 500, SEEK_SET);
  CCacheFile past(fd, 32, 2);
  EXPECT_EQ(past.GetPosition(), 100u);
  EXPECT_TRUE(past.IsFileEnd());
  close(fd);
  long blocks = PlatformLiveBlockCount();
  // Descriptor 9999 is expected not to be open; whatever is thrown, the live block count must come
  // back to where it was.
  EXPECT_NE(CauseOf([&] { CCacheFile bad(9999, 32, 2); }), -1);
  EXPECT_EQ(PlatformLiveBlockCount(), blocks);
}

TEST_F(CacheFileTest, ThrowingConstructorLeaksNothing) {
  long blocks = PlatformLiveBlockCount();
  // A missing file throws fileNotFound from the constructor, and the buffers it may have allocated
  // must be gone.
  EXPECT_EQ(CauseOf([&] { CCacheFile f((dir_ + "/missing").c_str(), CFile::modeRead, 300, 3); }),
            CFileException::fileNotFound);
  EXPECT_EQ(PlatformLiveBlockCount(), blocks);
  bool threw = false;
  // Makes the next allocation fail, so the object's buffers cannot be had.
  PlatformFailNextAllocations(1);
  try {
    CCacheFile f(64, 3);
  } catch (CMemoryException* e) {
    threw = true;
    e->Delete();
  }
  // Disarms the failure before anything else allocates.
  PlatformFailNextAllocations(0);
  EXPECT_TRUE(threw) << "a buffer that cannot be had raises the memory exception";
  EXPECT_EQ(PlatformLiveBlockCount(), blocks);
}

// Positions, length and blocks past 2^32 bytes, on a sparse file.
TEST_F(CacheFileTest, FilePastFourGigabytes) {
  // Five gibibytes plus 3 bytes, so the length does not fit in 32 bits.
  const ULONGLONG length = (ULONGLONG{5} << 30) + 3;
  std::string path = dir_ + "/sparse";
  int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  // Growing the file with ftruncate leaves it sparse, so only the marked bytes take space on disk.
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(length)), 0);
  struct Mark {
    ULONGLONG at;
    DWORD value;
  } marks[] = {{0, 0x04030201},
               {(ULONGLONG{1} << 32) - 2, 0x14131211},
               {(ULONGLONG{1} << 32) + 1000, 0x24232221},
               {length - 4, 0x34333231}};
  for (const Mark& m : marks) {
    // Written least significant byte first, so ReadDword must give back m.value; the second mark
    // spans 2^32 - 2 to 2^32 + 1.
    BYTE b[4] = {BYTE(m.value), BYTE(m.value >> 8), BYTE(m.value >> 16), BYTE(m.value >> 24)};
    ASSERT_EQ(pwrite(fd, b, 4, static_cast<off_t>(m.at)), 4);
  }
  close(fd);
  CCacheFile f(path.c_str(), CFile::modeRead, 64, 2);
  EXPECT_EQ(f.GetLength(), length);
  for (const Mark& m : marks) {
    int ok = 0;
    EXPECT_EQ(f.Seek(static_cast<LONGLONG>(m.at), CFile::begin), static_cast<LONGLONG>(m.at));
    EXPECT_EQ(f.ReadDword(&ok), m.value);
    EXPECT_EQ(f.GetPosition(), m.at + 4);
  }
  EXPECT_EQ(f.SeekToEnd(), length);
  EXPECT_TRUE(f.IsFileEnd());
  // From the end, minus (length - 2) lands on 2.
  EXPECT_EQ(f.Seek(-static_cast<LONGLONG>(length) + 2, CFile::current), 2);
  EXPECT_EQ(f.Seek(-4, CFile::end), static_cast<LONGLONG>(length - 4));
  char buf[8];
  // Only 4 bytes lie between length - 4 and the end, so 4 of the 8 asked for come back.
  EXPECT_EQ(f.Read(buf, 8), 4u);
}

// A total near 2^31 makes one block of 2^31 bytes without overflow.
TEST_F(CacheFileTest, TotalNearTwoGigabytes) {
  std::string data = Pattern(300);
  // One buffer takes the whole total, so the single block covers the 300-byte file.
  CCacheFile f(Write("big", data).c_str(), CFile::modeRead, INT_MAX, 1);
  char buf[300];
  EXPECT_EQ(f.Read(buf, 300), 300u);
  EXPECT_EQ(std::string(buf, 300), data);
  EXPECT_EQ(f.Seek(-1, CFile::current), 299);
  int ok = 0;
  EXPECT_EQ(f.ReadByte(&ok), static_cast<BYTE>(data[299]));
}

TEST_F(CacheFileTest, NamesAreCutToTheBuffer) {
  // A 200-character folder name makes the full path too long for a MAX_PATH buffer.
  std::string folder = dir_ + "/" + std::string(200, 'd');
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  std::string name = std::string(90, 'n') + ".txt";
  std::string path = folder + "/" + name;
  testsupport::WriteWholeFile(path, "abc");
  CCacheFile f(path.c_str(), CFile::modeRead);
  char buf[MAX_PATH + 8];
  std::memset(buf, 0x5a, sizeof buf);
  f.GetFilePath(buf);
  // The path is cut to MAX_PATH - 1 characters plus the NUL, and the byte after the NUL stays
  // untouched.
  EXPECT_EQ(std::string(buf), path.substr(0, MAX_PATH - 1));
  EXPECT_EQ(buf[MAX_PATH], 0x5a);
  // The name is what follows the last '/', and it fits, so it comes back whole.
  f.GetFileName(buf);
  EXPECT_EQ(std::string(buf), name);
  f.GetFileTitle(buf);
  EXPECT_EQ(std::string(buf), std::string(90, 'n'));
  // A size of 5 leaves room for 4 characters and the NUL.
  f.GetFileName(buf, 5);
  EXPECT_STREQ(buf, "nnnn");
  CFileStatus st;
  EXPECT_TRUE(f.GetStatus(st));
  EXPECT_EQ(st.m_size, 3u);
  // The status keeps the full path, uncut.
  EXPECT_EQ(st.m_szFullName, path);

  // A double-byte character is never cut in half.
  std::string gbk = dir_ + "/a\xC3\xC9z";
  testsupport::WriteWholeFile(gbk, "x");
  // The name is 'a', a two-byte character, then 'z'.
  CCacheFile g(gbk.c_str(), CFile::modeRead);
  struct Case {
    UINT size;
    const char* want;
  } cases[] = {{1, ""}, {2, "a"}, {3, "a"}, {4, "a\xC3\xC9"}, {5, "a\xC3\xC9z"}, {9, "a\xC3\xC9z"}};
  for (const Case& c : cases) {
    std::memset(buf, 0x5a, sizeof buf);
    g.GetFileName(buf, c.size);
    EXPECT_STREQ(buf, c.want) << c.size;
    // Nothing is written at or past the given size.
    EXPECT_EQ(buf[c.size], 0x5a);
  }
}

}  // namespace
