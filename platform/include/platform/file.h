#pragma once
// Files: CFile on POSIX descriptors with the framework's open modes, an
// in-memory file, the framework's archive with its integer and string forms,
// temporary files in a private folder, and the safe save that replaces a file
// only when its new contents are complete.
//
// Errors are thrown as the framework throws them: CFileException* from file
// operations, CArchiveException* from archives, CMemoryException* when memory
// runs out (see platform/exception.h).
#include <ctime>
#include <string>
#include <vector>

#include "platform/exception.h"
#include "platform/windef.h"

typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;

struct CFileStatus {
  time_t m_ctime = 0;
  time_t m_atime = 0;
  time_t m_mtime = 0;
  ULONGLONG m_size = 0;
  BYTE m_attribute = 0;  // CFile::Attribute bits
  std::string m_szFullName;
};

class PLATFORM_API CFile {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
    osNoBuffer = 0x10000,
    osWriteThrough = 0x20000,
    osRandomAccess = 0x40000,
    osSequentialScan = 0x80000,
  };
  enum Attribute : BYTE {
    normal = 0x00,
    readOnly = 0x01,
    hidden = 0x02,
    system = 0x04,
    volume = 0x08,
    directory = 0x10,
    archive = 0x20,
  };
  enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };
  static constexpr int hFileNull = -1;

  CFile();
  // Opens the file; throws CFileException* when it cannot.
  CFile(LPCSTR fileName, UINT openFlags);
  // Attaches a descriptor that is open already.  Deleting the object leaves
  // it open (m_bCloseOnDelete is FALSE); Close and Abort still close it.
  explicit CFile(int hFile);
  virtual ~CFile();
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // Opens the file; FALSE on failure, with the cause in *error when given.
  // shareExclusive and shareDenyRead exclude every other opening of the file
  // (sharingViolation), in this process or another; the other share modes
  // share with each other.  Opening for writing a file that nobody may write
  // fails with accessDenied, also for the superuser.  A folder is never
  // opened as a file (accessDenied).
  virtual BOOL Open(LPCSTR fileName, UINT openFlags, CFileException* error = nullptr);
  // Reads up to count bytes; fewer only at the end of the file.
  virtual UINT Read(void* buffer, UINT count);
  virtual void Write(const void* buffer, UINT count);
  // Returns the new position; a position before the start throws badSeek.
  virtual ULONGLONG Seek(LONGLONG offset, UINT from);
  void SeekToBegin() { Seek(0, begin); }
  ULONGLONG SeekToEnd() { return Seek(0, end); }
  virtual ULONGLONG GetPosition() const;
  // Reads or writes at `position` without moving the file's position, in one
  // system call where the system allows: a file kept open for appends at its
  // end and updates in its header needs no seek for either.  ReadAt reads
  // fewer bytes only at the end of the file; WriteAt fails as Write does.
  UINT ReadAt(ULONGLONG position, void* buffer, UINT count);
  void WriteAt(ULONGLONG position, const void* buffer, UINT count);
  // TRUE when the path the file was opened by still names this very file
  // (the same device and inode, so neither removed nor replaced since) and
  // its permissions are those it was opened with; its length then goes to
  // *length.  One look at the path: a file kept open between writes asks
  // this before each, and opens the path anew when it is FALSE.
  BOOL IsStillAtItsPath(ULONGLONG* length = nullptr) const;
  virtual ULONGLONG GetLength() const;
  virtual void SetLength(ULONGLONG length);
  virtual void Flush();
  // Closes the file; throws when the system reports an error on closing.
  virtual void Close();
  // Closes the file ignoring errors.
  virtual void Abort();
  BOOL IsOpen() const { return m_hFile != hFileNull || IsOpenOther(); }

  std::string GetFilePath() const { return m_strFileName; }
  std::string GetFileName() const;   // the part after the last '/'
  std::string GetFileTitle() const;  // the file name without its extension
  void SetFilePath(LPCSTR path) { m_strFileName = path ? path : ""; }

  static void Rename(LPCSTR oldName, LPCSTR newName);
  static void Remove(LPCSTR fileName);
  static BOOL GetStatus(LPCSTR fileName, CFileStatus& status);
  // The status of the open file (m_szFullName is its path as opened, empty
  // for an attached descriptor); FALSE when no file is open.
  BOOL GetStatus(CFileStatus& status) const;

  int m_hFile;
  BOOL m_bCloseOnDelete;

 protected:
  virtual bool IsOpenOther() const { return false; }
  void CheckOpen() const;
  std::string m_strFileName;

 private:
  // The checks and the power-loss bookkeeping before every write.
  void BeforeWrite(const void* buffer);

  // What the file was when Open opened it (0 for one opened otherwise).
  ULONGLONG m_nOpenedDevice = 0;
  ULONGLONG m_nOpenedInode = 0;
  UINT m_nOpenedMode = 0;
};

// A file in memory.  A growable one (grow bytes > 0) owns its buffer; one
// made on a caller's buffer with grow bytes 0 never grows past it (growing
// throws CMemoryException*).
class PLATFORM_API CMemFile : public CFile {
 public:
  explicit CMemFile(UINT growBytes = 1024);
  CMemFile(BYTE* buffer, UINT size, UINT growBytes = 0);
  ~CMemFile() override;

  void Attach(BYTE* buffer, UINT size, UINT growBytes = 0);
  // Hands the buffer to the caller (free() it when it was grown here) and
  // leaves the file empty.
  BYTE* Detach();
  // The bytes written so far (GetLength() of them).
  const BYTE* GetData() const { return m_lpBuffer; }

  BOOL Open(LPCSTR, UINT, CFileException* error = nullptr) override;
  UINT Read(void* buffer, UINT count) override;
  void Write(const void* buffer, UINT count) override;
  ULONGLONG Seek(LONGLONG offset, UINT from) override;
  ULONGLONG GetPosition() const override { return m_nPosition; }
  ULONGLONG GetLength() const override { return m_nFileSize; }
  void SetLength(ULONGLONG length) override;
  void Flush() override {}
  void Close() override;
  void Abort() override { Close(); }

 protected:
  bool IsOpenOther() const override { return true; }

 private:
  void Grow(size_t needed);
  void FreeBuffer();

  UINT m_nGrowBytes;
  size_t m_nPosition = 0;
  size_t m_nBufferSize = 0;
  size_t m_nFileSize = 0;
  BYTE* m_lpBuffer = nullptr;
  bool m_bAutoDelete = true;
};

// The framework's archive on a file.  Numbers are little-endian.  A string is
// its length then its bytes: one byte when below 255, else 0xFF and a WORD when
// below 0xFFFE, else 0xFF, 0xFFFF and a DWORD.  A count is a WORD when below
// 0xFFFF, else 0xFFFF and a DWORD.  Reading past the end of the data throws
// CArchiveException* endOfFile.
class PLATFORM_API CArchive {
 public:
  enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

  CArchive(CFile* file, UINT mode, int bufferSize = 4096, void* buffer = nullptr);
  // Flushes an archive that was not closed (errors are dropped: call Close()
  // to see them).
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  BOOL IsLoading() const { return (m_nMode & load) != 0; }
  BOOL IsStoring() const { return (m_nMode & load) == 0; }
  CFile* GetFile() const { return m_pFile; }

  // Reads up to count bytes; fewer only at the end of the data.
  UINT Read(void* buffer, UINT count);
  void Write(const void* buffer, UINT count);
  // Storing: writes the buffered bytes.  Loading: gives back to the file the
  // bytes read ahead, so that the file stands just after what was read.
  void Flush();
  void Close();
  void Abort();

  void WriteCount(DWORD count);
  DWORD ReadCount();
  void WriteString(const std::string& text);  // counted form, as operator<<
  std::string ReadString();                    // counted form, as operator>>

  CArchive& operator<<(BYTE v);
  CArchive& operator<<(char v) { return *this << static_cast<BYTE>(v); }
  CArchive& operator<<(signed char v) { return *this << static_cast<BYTE>(v); }
  CArchive& operator<<(bool v) { return *this << static_cast<BYTE>(v ? 1 : 0); }
  CArchive& operator<<(WORD v);
  CArchive& operator<<(short v) { return *this << static_cast<WORD>(v); }
  CArchive& operator<<(DWORD v);
  CArchive& operator<<(int v) { return *this << static_cast<DWORD>(v); }  // also LONG
  CArchive& operator<<(ULONGLONG v);
  CArchive& operator<<(LONGLONG v) { return *this << static_cast<ULONGLONG>(v); }
  CArchive& operator<<(float v);
  CArchive& operator<<(double v);
  CArchive& operator<<(const std::string& v) {
    WriteString(v);
    return *this;
  }
  CArchive& operator<<(LPCSTR v) { return *this << std::string(v ? v : ""); }

  CArchive& operator>>(BYTE& v);
  CArchive& operator>>(char& v);
  CArchive& operator>>(signed char& v);
  CArchive& operator>>(bool& v);
  CArchive& operator>>(WORD& v);
  CArchive& operator>>(short& v);
  CArchive& operator>>(DWORD& v);
  CArchive& operator>>(int& v);
  CArchive& operator>>(ULONGLONG& v);
  CArchive& operator>>(LONGLONG& v);
  CArchive& operator>>(float& v);
  CArchive& operator>>(double& v);
  CArchive& operator>>(std::string& v) {
    v = ReadString();
    return *this;
  }

 private:
  void CheckStoring() const;
  void CheckLoading() const;
  void FillBuffer();
  void ReadExact(void* buffer, UINT count);
  ULONGLONG ReadLE(int bytes);
  void WriteLE(ULONGLONG v, int bytes);
  [[noreturn]] void ThrowEnd() const;

  CFile* m_pFile;
  UINT m_nMode;
  std::vector<BYTE> m_buffer;
  size_t m_nCur = 0;  // loading: next byte; storing: bytes held
  size_t m_nMax = 0;  // loading: bytes held
  bool m_bEof = false;
};

// A file written beside its target and renamed over it only when complete.
// Open checks that the target can be written (a read-only file fails with
// accessDenied), follows symbolic links to the file they name and opens a
// temporary file in that file's folder; Commit gives it the target's mode,
// makes it durable (fsync), renames it over the target and then syncs the
// folder (fsync of its descriptor), since the rename is durable only once
// the folder is; a failed folder sync throws.  A file that is not committed
// is removed and the target stays as it was.
//
// The temporary file is hidden and named after the target and its owner:
// "." + target name + ".~save-" + pid + "-" + the process's start time (from
// /proc/<pid>/stat, so that a later process given the same pid is not taken
// for the owner) + "." + six letters or digits.  Before it makes one, Open
// removes the temporary files of this pattern in the folder whose owner is
// gone, which saves cut short by a kill or a crash leave; any other file,
// and the temporary files of living owners, are left alone.
class PLATFORM_API CSafeSaveFile : public CFile {
 public:
  CSafeSaveFile() = default;
  ~CSafeSaveFile() override;

  // Only the target's name is taken; the file is always opened for writing.
  BOOL Open(LPCSTR target, UINT openFlags = modeWrite, CFileException* error = nullptr) override;
  // Throws CFileException* when the file cannot be completed; the target is
  // then unchanged.
  void Commit();
  void Close() override { Commit(); }
  void Abort() override;
  // The file that Commit replaces (symbolic links followed).
  const std::string& GetRealTarget() const { return m_strRealTarget; }
  const std::string& GetTempPath() const { return m_strTemp; }

 private:
  std::string m_strRealTarget;
  std::string m_strTemp;
  bool m_bTargetExisted = false;
  unsigned m_nMode = 0;
  unsigned m_nUid = 0;
  unsigned m_nGid = 0;
};

extern "C" {
// The process's private temporary folder (made with mkdtemp under $TMPDIR or
// /tmp, removed with what it holds when the process ends), with a final '/'.
// Returns its length; with a buffer too small, the size needed (terminator
// included) and nothing copied.
PLATFORM_API DWORD GetTempPathA(DWORD size, LPSTR buffer);
// Makes "<path>/<up to 3 bytes of prefix><hex number>.tmp".  With unique 0 a
// number not in use is chosen and the empty file is created; otherwise the
// name is only formed.  Returns the number used, 0 on failure.  The buffer
// holds MAX_PATH bytes.
PLATFORM_API UINT GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR tempFileName);
PLATFORM_API BOOL DeleteFileA(LPCSTR fileName);
PLATFORM_API BOOL MoveFileA(LPCSTR existing, LPCSTR newName);
// TRUE when the path names something that is not a folder (a file, or a
// symbolic link to one).
PLATFORM_API BOOL PlatformFileExists(LPCSTR path);

// Test hook for writes: the n-th next non-empty CFile::Write of a file on disk
// fails with CFileException diskFull and writes nothing (1: the very next
// one); the hook then switches itself off.  0 switches it off at once.
// Returns the writes that were still to go before the failure set earlier,
// 0 when it has fired or was off.
PLATFORM_API int PlatformFailNthNextFileWrite(int n);
// The same for the n-th flush of a CFile (it throws as a failed fsync does;
// the flush of a safe save's commit counts too) and the n-th rename of a file (CFile::Rename, MoveFile and the safe save's
// last step fail with EIO, and nothing is renamed).
PLATFORM_API int PlatformFailNthNextFileFlush(int n);
PLATFORM_API int PlatformFailNthNextFileRename(int n);
// The same for the n-th next removal of a file (CFile::Remove, DeleteFile and
// a safe save's removal of its temporary file fail with EIO, and nothing is
// removed).
PLATFORM_API int PlatformFailNthNextFileRemove(int n);

// Test hooks for a power loss.  PlatformWatchPowerLoss(n) starts a watch:
// from then on the file layer keeps, for every file changed through it, the
// bytes it held when it was last made durable (when it was first changed or
// emptied by opening, then at every successful flush, a safe save's
// included); and the n-th next write, flush or rename, counted together, is
// the moment the power goes (0: it never goes).  That operation fails
// (hardIO, EIO), and from then on nothing reaches a file: every write,
// flush, rename, removal, change of length and opening for writing fails,
// as on a machine that is off.  PlatformPowerLoss() then puts every kept
// file back to its durable bytes, as a restart finds it, and ends the
// watch.  Names are durable as soon as they are made, renamed or removed;
// a file made and never flushed comes back empty.  Returns the operations
// that were still to go before the power would have gone, 0 when it went
// (or none was set).
PLATFORM_API void PlatformWatchPowerLoss(int n);
PLATFORM_API int PlatformPowerLoss();
// The same watch over folder entries too: a file made, renamed or removed
// through the file layer (CFile opening with modeCreate, CFile::Rename,
// MoveFileA, CFile::Remove, DeleteFileA, GetTempFileNameA, a safe save's
// temporary file and its last rename) changes its name durably only once
// its folder is synced (PlatformFlushFolder, or the safe save's commit).
// PlatformPowerLoss then also puts every entry changed since its folder's
// last sync back to what it named then: a file made since is gone, a file
// renamed comes back under its old name with the bytes it last made durable
// (and the name it was renamed to names what it named before, or nothing),
// a file removed comes back.  A folder sync counts as a file operation
// toward the n-th, with writes, flushes and renames.  Only regular files are
// brought back; folders and links count as durable at once.  A caller:
//   PlatformWatchPowerLossWithNames(n);  // the power goes at operation n
//   ... run the operation (it fails from the n-th operation on) ...
//   PlatformPowerLoss();                 // what a restart finds
//   ... check every name holds its old or its new bytes ...
// for n = 1, 2, ... until PlatformPowerLoss() returns more than 0 (the
// operation ran through before the power went).
PLATFORM_API void PlatformWatchPowerLossWithNames(int n);
// Syncs a folder (fsync of its descriptor) so that the entries made, renamed
// or removed in it are durable.  FALSE, with errno, when it fails (EIO when
// the simulated power goes); a file system that does not sync folders
// counts as synced.
PLATFORM_API BOOL PlatformFlushFolder(LPCSTR folder);
}

// The path with the extension of its file name replaced by `ext` (given with
// or without the dot, kept as given).  Only the part after the last '/'
// counts: a dot in a folder name is not an extension, nor is a leading dot of
// the file name.  A name without extension gets one; an empty ext removes it.
PLATFORM_API std::string PlatformReplaceExtension(const std::string& path, const std::string& ext);
// The folder a path's file lies in (what PlatformFlushFolder takes to make
// the file's name durable): "." for a bare name, "/" for a file at the root.
PLATFORM_API std::string PlatformFolderOf(const std::string& path);
// The private temporary folder, with a final '/'; empty when it cannot be made.
PLATFORM_API std::string PlatformTempFolder();

// ---- File attributes ----------------------------------------------------------------
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_NORMAL 0x00000080

extern "C" {
// What the path names (a symbolic link: what it leads to): a folder gives
// FILE_ATTRIBUTE_DIRECTORY, plus FILE_ATTRIBUTE_READONLY when its mode
// grants the caller no write permission; a file FILE_ATTRIBUTE_NORMAL, or
// FILE_ATTRIBUTE_READONLY alone when it cannot be written.  The permission
// is read from the mode bits of the class the caller falls in (owner, group,
// others), so a privileged caller sees a read-only file as read-only too.
// INVALID_FILE_ATTRIBUTES for a null or empty path and whenever stat fails.
PLATFORM_API DWORD GetFileAttributesA(LPCSTR path);
}
