#pragma once
// A read-only file reader with its own block cache: a few equal buffers, each
// holding one aligned block of the file, replaced least recently used first.
// It reads bytes, little-endian words and double words, NUL-terminated
// strings and byte ranges, on a framework file object that it owns.
//
// Positions run from 0 to the length.  Without a file the object reads as an
// empty file.  A seek outside 0..length throws CFileException* badSeek (OS
// error -1); read errors of the file throw the framework's file exceptions,
// also when a block reads shorter than the length promised (the file shrank
// behind the cache: endOfFile); a buffer that cannot be had throws
// CMemoryException*.  One object serves one thread.
#include "pellax/export.h"
#include "platform/file.h"

class PELLAX_API CCacheFile {
 public:
  // No file, position 0.  Totals and counts below 1 are taken as 1; the
  // block size is the power of two at or above total / count, at least 8.
  explicit CCacheFile(int totalSize = 65536, int bufferCount = 2);
  // Reads the open descriptor from its current position (cut to the length);
  // CFile::hFileNull gives no file.  The descriptor stays the caller's: the
  // object never closes it.
  CCacheFile(int hFile, int totalSize, int bufferCount);
  // Opens the file for binary reading that denies writers; throws
  // CFileException* when it cannot.
  CCacheFile(LPCSTR path, UINT openFlags, int totalSize = 65536, int bufferCount = 2);
  ~CCacheFile();
  CCacheFile(const CCacheFile&) = delete;
  CCacheFile& operator=(const CCacheFile&) = delete;

  // 0 when a file is held already or it cannot be opened (the reason in
  // *error when given); 1 when opened, at position 0.
  virtual BOOL Open(LPCSTR path, UINT openFlags, CFileException* error = nullptr);
  // Let go of the file (an attached descriptor stays open) and empty the
  // buffers; the object then reads as an empty file.  Close passes on the
  // error of closing, Abort ignores it.
  virtual void Abort();
  virtual void Close();
  // The descriptor, its file position moved to the logical position;
  // CFile::hFileNull without a file.
  virtual int GetFileHandle();
  // Copies up to count bytes (cut at the end); the number copied.  With
  // advance 0 the position stays.
  virtual UINT Read(void* buffer, UINT count, int advance = 1);
  virtual UINT ReadHuge(void* buffer, DWORD count, int advance = 1);
  // 0 and *ok 0 when too few bytes remain, else *ok 1.
  virtual BYTE ReadByte(int* ok = nullptr, int advance = 1);
  // The byte at the position without moving; 0 at the end.
  virtual BYTE ReadByteForSureWithoutMove();
  virtual WORD ReadWord(int* ok = nullptr, int advance = 1);
  virtual DWORD ReadDword(int* ok = nullptr, int advance = 1);
  // Copies up to maxCount bytes, stopping after a NUL, into dest (which holds
  // maxCount + 1 bytes) and terminates them; the number of characters before
  // the NUL.  With advance the position moves past the NUL when one was
  // read, else past the characters.
  virtual int ReadString(LPSTR dest, int maxCount, int advance = 1);
  // Reads nothing; always 0.
  virtual int ReadUntil(void* buffer, int count, int stop, LONGLONG limit, int advance);
  // Origin 0 start, 1 current position, 2 end; the new position, -1 (nothing
  // changed) for any other origin.
  virtual LONGLONG Seek(LONGLONG offset, UINT origin);
  virtual void SeekToBegin();
  virtual ULONGLONG SeekToEnd();
  virtual ULONGLONG GetLength() const;
  virtual BOOL IsFileEnd() const;
  virtual ULONGLONG GetPosition() const;
  // FALSE without a file.
  virtual BOOL GetStatus(CFileStatus& status) const;
  // Copy the file's name, title or path into dest, at most MAX_PATH bytes
  // with the terminator (empty without a file).
  virtual void GetFileName(LPSTR dest) const;
  virtual void GetFileTitle(LPSTR dest) const;
  virtual void GetFilePath(LPSTR dest) const;
  // The same into a buffer of `size` bytes, never cutting a double-byte
  // character.
  void GetFileName(LPSTR dest, UINT size) const;
  void GetFileTitle(LPSTR dest, UINT size) const;
  void GetFilePath(LPSTR dest, UINT size) const;

 private:
  void SetFileParam();
  static void ModifyOpenFlag(UINT& openFlags);
  void AllocBuffer(int totalSize, int bufferCount, int minBlock);
  void FreeBuffer();
  void ClearBuffer();
  void SetInitPos(ULONGLONG position);
  void ReadDataToBuffer(int buffer, LONGLONG block);
  int BlockInBuffer(LONGLONG block) const;
  int GetFreeBuffer(int& index) const;
  int GetBufferIndexForBlock(LONGLONG block);
  int CheckDataInBuffer(int buffer, ULONGLONG start, ULONGLONG count, BYTE byte) const;

  // Helpers of the library's own.
  ULONGLONG Position() const { return (static_cast<ULONGLONG>(m_nCurBlock) << m_nBlockShift) | m_nOffset; }
  // Touching a buffer makes it the most recently used.
  void Touch(int buffer) {
    if (m_pAge[buffer] != 0) MakeYoungest(buffer);
  }
  PELLAX_LOCAL void MakeYoungest(int buffer);
  PELLAX_LOCAL int CurrentBuffer();
  PELLAX_LOCAL void SetBlock(LONGLONG block);
  PELLAX_LOCAL void DropFile(bool close);
  PELLAX_LOCAL DWORD ReadLittle(int bytes, int* ok, int advance);

  CFile* m_pFile = nullptr;
  ULONGLONG m_nLength = 0;
  ULONGLONG m_nBlockCount = 0;
  ULONGLONG m_nLastBlockBytes = 0;
  int m_nBufferCount = 0;
  ULONGLONG m_nBlockSize = 0;
  int m_nBlockShift = 0;
  ULONGLONG m_nBlockMask = 0;
  BYTE** m_ppBuffer = nullptr;  // fixed global blocks, held locked
  LONGLONG* m_pHeldBlock = nullptr;
  int* m_pAge = nullptr;
  LONGLONG m_nCurBlock = 0;
  int m_nCurBuffer = -1;
  ULONGLONG m_nOffset = 0;
};
