/*
 * Tests of CArchive and CMemFile: the byte layout of stored numbers, strings and counts; the
 * errors a load raises at the end of the data or in the wrong direction; where Close leaves the
 * file; a store and a load through a real temporary file; and how a memory file grows, seeks and
 * detaches. Stored and LoadCause wrap one store or one load in a fresh archive, so each case is
 * checked on its own. Exceptions arrive as pointers, and each catch deletes the one it took.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/file.h"

namespace {

std::string Bytes(const CMemFile& f) {
  return std::string(reinterpret_cast<const char*>(f.GetData()), static_cast<size_t>(f.GetLength()));
}

// What a store of `write` puts in the file.
template <class F>
std::string Stored(F write) {
  CMemFile f;
  {
    // The inner scope closes the archive before the file's bytes are read.
    CArchive ar(&f, CArchive::store);
    write(ar);
    ar.Close();
  }
  return Bytes(f);
}

// Runs `read` on an archive over the given bytes; returns the archive
// exception's cause, or -1 when none was thrown.
template <class F>
int LoadCause(const std::string& bytes, F read) {
  // The memory file works on a caller's buffer, so the load gets a writable copy of the bytes.
  std::vector<BYTE> copy(bytes.begin(), bytes.end());
  CMemFile f(copy.data(), static_cast<UINT>(copy.size()));
  CArchive ar(&f, CArchive::load);
  try {
    read(ar);
  } catch (CArchiveException* e) {
    int cause = e->m_cause;
    e->Delete();
    return cause;
  }
  return -1;
}

}  // namespace

TEST(Archive, NumbersAreLittleEndianByteByByte) {
  std::string s = Stored([](CArchive& ar) {
    ar << static_cast<BYTE>(0x12) << static_cast<WORD>(0x3456) << static_cast<DWORD>(0x789ABCDE)
       << static_cast<LONG>(-2) << static_cast<short>(-3) << 'c' << true << 1.5f << -2.25;
  });
  // Each value is stored low byte first: WORD 0x3456 as 0x56 0x34, LONG -2 as 0xFE and three 0xFF,
  // and a bool as one byte.
  const unsigned char want[] = {0x12, 0x56, 0x34, 0xDE, 0xBC, 0x9A, 0x78, 0xFE, 0xFF, 0xFF, 0xFF, 0xFD, 0xFF,
                                'c',  0x01, 0x00, 0x00, 0xC0, 0x3F, 0,    0,    0,    0,    0,    0,    0x02,
                                0xC0};
  EXPECT_EQ(s, std::string(reinterpret_cast<const char*>(want), sizeof want));

  std::vector<BYTE> copy(s.begin(), s.end());
  CMemFile f(copy.data(), static_cast<UINT>(copy.size()));
  CArchive ar(&f, CArchive::load);
  BYTE b; WORD w; DWORD d; LONG l; short sh; char c; bool t; float fl; double db;
  ar >> b >> w >> d >> l >> sh >> c >> t >> fl >> db;
  EXPECT_EQ(b, 0x12); EXPECT_EQ(w, 0x3456); EXPECT_EQ(d, 0x789ABCDEu); EXPECT_EQ(l, -2);
  EXPECT_EQ(sh, -3); EXPECT_EQ(c, 'c'); EXPECT_TRUE(t); EXPECT_EQ(fl, 1.5f); EXPECT_EQ(db, -2.25);
}

TEST(Archive, StringLengthFormsAtTheirBoundaries) {
  struct Case {
    size_t length;
    std::string prefix;
  } cases[] = {
      {0, std::string("\x00", 1)},
      {254, "\xFE"},
      {255, std::string("\xFF\xFF\x00", 3)},
      {0xFFFD, "\xFF\xFD\xFF"},
      {0xFFFE, std::string("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7)},
      {0x10000, std::string("\xFF\xFF\xFF\x00\x00\x01\x00", 7)},
  };
  for (const Case& c : cases) {
    std::string text(c.length, 'a');
    // A different last character shows a string cut short or shifted by one.
    if (c.length) text.back() = 'z';
    std::string s = Stored([&](CArchive& ar) { ar << text; });
    ASSERT_EQ(s.size(), c.prefix.size() + c.length) << c.length;
    EXPECT_EQ(s.substr(0, c.prefix.size()), c.prefix) << c.length;
    std::string back;
    EXPECT_EQ(LoadCause(s, [&](CArchive& ar) { ar >> back; }), -1);
    EXPECT_EQ(back, text) << c.length;
  }
}

TEST(Archive, CountFormsAtTheirBoundaries) {
  struct Case {
    DWORD count;
    std::string bytes;
  } cases[] = {
      {0, std::string("\x00\x00", 2)},
      {0xFFFE, "\xFE\xFF"},
      {0xFFFF, std::string("\xFF\xFF\xFF\xFF\x00\x00", 6)},
      {0x12345678, "\xFF\xFF\x78\x56\x34\x12"},
  };
  for (const Case& c : cases) {
    std::string s = Stored([&](CArchive& ar) { ar.WriteCount(c.count); });
    EXPECT_EQ(s, c.bytes) << c.count;
    DWORD back = 0;
    EXPECT_EQ(LoadCause(s, [&](CArchive& ar) { back = ar.ReadCount(); }), -1);
    EXPECT_EQ(back, c.count);
  }
}

TEST(Archive, ReadingPastTheEndThrowsEndOfFile) {
  struct Case {
    const char* what;
    std::string bytes;
    void (*read)(CArchive&);
  } cases[] = {
      {"word from one byte", "\x01", [](CArchive& ar) { WORD w; ar >> w; }},
      {"dword from three bytes", "\x01\x02\x03", [](CArchive& ar) { DWORD d; ar >> d; }},
      {"double from nothing", "", [](CArchive& ar) { double d; ar >> d; }},
      {"string longer than the data", "\x05" "abc", [](CArchive& ar) { std::string s; ar >> s; }},
      {"word length cut", "\xFF\x01", [](CArchive& ar) { std::string s; ar >> s; }},
      {"huge dword length", "\xFF\xFF\xFF\xFF\xFF\xFF\x7F" "abc", [](CArchive& ar) { std::string s; ar >> s; }},
      {"count cut", "\xFF\xFF\x01", [](CArchive& ar) { ar.ReadCount(); }},
  };
  // Every short read in the table raises endOfFile, including a length that claims far more than
  // follows.
  for (const Case& c : cases) EXPECT_EQ(LoadCause(c.bytes, c.read), CArchiveException::endOfFile) << c.what;
  // Raw reads return what there is, without exception.
  EXPECT_EQ(LoadCause("abc", [](CArchive& ar) {
              char buf[8];
              EXPECT_EQ(ar.Read(buf, sizeof buf), 3u);
              EXPECT_EQ(ar.Read(buf, sizeof buf), 0u);
            }),
            -1);
}

TEST(Archive, WideStringIsReadAsCodePage936) {
  // 0xFF 0xFFFE marks UTF-16 units; then the length (2) and "中A".
  std::string s("\xFF\xFE\xFF\x02\x2D\x4E\x41\x00", 8);
  std::string back;
  EXPECT_EQ(LoadCause(s, [&](CArchive& ar) { ar >> back; }), -1);
  EXPECT_EQ(back, "\xD6\xD0" "A");
}

TEST(Archive, WrongDirectionThrows) {
  CMemFile f;
  CArchive st(&f, CArchive::store);
  try {
    BYTE b;
    // Loading from a store archive throws writeOnly, and storing into a load archive throws
    // readOnly.
    st >> b;
    FAIL();
  } catch (CArchiveException* e) {
    EXPECT_EQ(e->m_cause, CArchiveException::writeOnly);
    e->Delete();
  }
  st.Abort();
  EXPECT_EQ(LoadCause("x", [](CArchive& ar) { ar << static_cast<BYTE>(1); }), CArchiveException::readOnly);
}

TEST(Archive, LoadingCloseLeavesTheFileJustAfterWhatWasRead) {
  CMemFile f;
  f.Write("\x01\x02\x03\x04\x05\x06", 6);
  f.SeekToBegin();
  {
    CArchive ar(&f, CArchive::load);
    WORD w;
    ar >> w;
    ar.Close();
  }
  // The file sits just after the WORD's two bytes, not at the end of the six.
  EXPECT_EQ(f.GetPosition(), 2u);
}

TEST(Archive, LargeDataThroughARealFileCrossesTheBuffer) {
  char folder[MAX_PATH];
  ASSERT_GT(GetTempPathA(sizeof folder, folder), 0u);
  char name[MAX_PATH];
  ASSERT_NE(GetTempFileNameA(folder, "ar", 0, name), 0u);
  {
    CFile f(name, CFile::modeCreate | CFile::modeWrite);
    // A 128-byte buffer is filled and emptied many times by 5000 DWORDs.
    CArchive ar(&f, CArchive::store, 128);
    for (DWORD i = 0; i < 5000; ++i) ar << i;
    ar << std::string(1000, 'q');
  }  // the destructor flushes
  CFile f(name, CFile::modeRead);
  // 5000 DWORDs of 4 bytes each, then the string: 1000 is past 254, so a 0xFF and a WORD (3 bytes)
  // come before the 1000 characters.
  EXPECT_EQ(f.GetLength(), 5000u * 4 + 3 + 1000);
  CArchive ar(&f, CArchive::load, 128);
  for (DWORD i = 0; i < 5000; ++i) {
    DWORD v;
    ar >> v;
    ASSERT_EQ(v, i);
  }
  std::string s;
  ar >> s;
  EXPECT_EQ(s, std::string(1000, 'q'));
  ar.Close();
  f.Close();
  DeleteFileA(name);
}

TEST(MemFile, GrowsSeeksAndDetaches) {
  CMemFile f(16);
  f.Write("abc", 3);
  f.Seek(10, CFile::begin);
  f.Write("z", 1);  // gap reads as zeros
  EXPECT_EQ(f.GetLength(), 11u);
  EXPECT_EQ(Bytes(f), std::string("abc\0\0\0\0\0\0\0z", 11));
  f.SeekToBegin();
  char buf[20];
  EXPECT_EQ(f.Read(buf, sizeof buf), 11u);
  EXPECT_EQ(f.Read(buf, sizeof buf), 0u);
  f.Seek(100, CFile::begin);
  EXPECT_EQ(f.Read(buf, sizeof buf), 0u);  // beyond the end: nothing
  // Cutting the length to 2 pulls the position from 11 back to 2, so seeking 3 back would go
  // before the start.
  f.SetLength(2);
  EXPECT_EQ(f.GetPosition(), 2u);
  try {
    f.Seek(-3, CFile::current);
    FAIL();
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::badSeek);
    e->Delete();
  }
  std::string big(100000, 'x');
  f.Write(big.data(), static_cast<UINT>(big.size()));
  EXPECT_EQ(f.GetLength(), 100002u);
  size_t len = static_cast<size_t>(f.GetLength());
  // Detach hands over the buffer, which the test frees with std::free, and leaves the file empty.
  BYTE* p = f.Detach();
  EXPECT_EQ(std::memcmp(p, "abxxx", 5), 0);
  EXPECT_EQ(p[len - 1], 'x');
  std::free(p);
  EXPECT_EQ(f.GetLength(), 0u);
}

TEST(MemFile, CallersBufferIsReadAndNeverGrownPast) {
  BYTE data[4] = {1, 2, 3, 4};
  CMemFile f(data, sizeof data);
  EXPECT_EQ(f.GetLength(), 4u);
  f.Seek(2, CFile::begin);
  f.Write("\x09", 1);
  EXPECT_EQ(data[2], 9);  // written in place
  f.SeekToEnd();
  try {
    // Writing past the caller's buffer throws CMemoryException, and the length stays 4.
    f.Write("x", 1);
    FAIL();
  } catch (CMemoryException* e) {
    e->Delete();
  }
  EXPECT_EQ(f.GetLength(), 4u);
}
