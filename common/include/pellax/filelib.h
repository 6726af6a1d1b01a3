#pragma once
// The container file: named members (byte strings with a 32-bit attribute
// word and an order number) kept in one disk file.
//
// The file is a 76-byte header followed by 512-byte blocks at 76 + 512k.
// Member data, the table of member entries and the list of free blocks are
// chains of blocks linked through the first four bytes of each block.  All
// integers are 32-bit little-endian; offset 0 stands for none.  Deleted space
// is reused through the free list; the file never shrinks.
//
// Operations return 1 for success and 0 for failure; a failure hands a code to
// the utility library's SetErrorFlag:
//   0  the file cannot be opened
//   1  a read fails or the file's structure is broken (a link off the block
//      grid or past the end of the file, a loop, a count or a size larger than
//      the file can hold, a header shorter than 76 bytes, a block in two
//      chains); a writing operation meets a container found broken when it
//      was opened
//   2  a write fails, the file would grow past 2^31 - 1 bytes, or a writing
//      operation meets a container opened read-only
//   3  the signature does not match
//   4  the named member does not exist
// Bad arguments (null or empty names, null data with a size above 0,
// negative sizes or orders, a null callback) give 0 without a code, as does
// every operation while no container is open.
//
// A read/write opening excludes every other opening of the file; read-only
// openings share with other readers.  One object serves one thread.
#include "pellax/containers.h"
#include "pellax/export.h"
#include "platform/memory.h"
#include "platform/windef.h"

class CFile;
struct iovec;

#pragma pack(push, 1)
struct tagHeader {
  char signature[31];  // "FileLib 1.0,by Q.X. April,1997" and a NUL
  BYTE reserved[4];    // written 0, never read
  char userFlag[25];   // at most 24 characters and a NUL
  LONG fileCount;      // used entries
  DWORD entryTable;    // first block of the entry table
  DWORD freeHead;      // first free block
  DWORD freeTail;      // last free block
};
static_assert(sizeof(tagHeader) == 76, "the header is 76 bytes on disk");

struct tagBlock {
  DWORD next;  // next block of the same chain, 0 for the last
  BYTE data[508];
};
static_assert(sizeof(tagBlock) == 512, "a block is 512 bytes on disk");

struct tagEntry {
  DWORD firstBlock;  // 0 marks a free slot
  LONG size;
  DWORD attribute;
  DWORD order;     // place in the logical order, 0-based
  char name[60];   // at most 59 characters and a NUL
};
static_assert(sizeof(tagEntry) == 76, "an entry is 76 bytes on disk");
#pragma pack(pop)

// A place in a chain: the block's file offset and the offset in its data.
struct DATAPOS {
  DWORD block;
  int offset;
};

// Called for each member by EnumAllFiles; 0 stops the walk.
typedef int (*FILELIBENUMPROC)(LPCSTR name, DWORD attribute, int size);

class PELLAX_API CFileLib {
 public:
  // Copies the path; opens nothing.
  explicit CFileLib(LPCSTR path);
  ~CFileLib();
  // A copy would close the same file twice.
  CFileLib(const CFileLib&) = delete;
  CFileLib& operator=(const CFileLib&) = delete;

  // Opens the container, closing one already open first.  Read/write creates
  // a missing file and gives a 0-byte file a fresh header; read-only needs a
  // container.  A failed opening leaves the object closed.
  // A read/write opening first follows every chain: a container whose
  // chains (entry table, members, free list) loop, leave the file or share
  // a block is opened for reading only, with code 1, and refuses every
  // write with code 1, so that no block is ever handed out twice.  A count
  // one below the used entries (an addition whose header write failed) is
  // taken from the entries, in either mode.
  int OpenFileLibFile(int readOnly);
  void CloseFileLibFile();

  // The user-flag text of the header ("" while no container is open).
  LPCSTR GetUserFlag() const;
  // Stores at most 24 characters of text and writes the header.
  int SetUserFlag(LPCSTR text);

  // Names are stored cut to 59 bytes and compared case-sensitively; adding a
  // name whose first 59 bytes name a member gives 1 and changes nothing.
  int AddFile(LPCSTR name, DWORD attribute, LPCVOID data, int size);
  // Adds at the given order number, moving the later members up; an order
  // at or past the count appends.
  int InsertFile(LPCSTR name, DWORD attribute, LPCVOID data, int size, int order);
  int DeleteFileA(LPCSTR name);
  // The member's bytes in a new movable global-memory block that the caller
  // frees; a member of size 0 gives a null handle.
  int ExtractFile(LPCSTR name, HGLOBAL& handle, int& size);
  // Replaces the member's bytes, keeping its attribute and order.
  int ReplaceFile(LPCSTR name, LPCVOID data, int size);
  int GetFileNum() const;
  int IsFileExist(LPCSTR name, int& exists);
  // 0 when the old name is missing or the new one names another member.
  int RenameFile(LPCSTR oldName, LPCSTR newName);
  int GetAttrib(LPCSTR name, DWORD& attribute);
  int SetAttrib(LPCSTR name, DWORD attribute);
  int GetFileSize(LPCSTR name, int& size);
  // Calls callback for every member by ascending (ascending != 0) or
  // descending order number, ties in table order.
  int EnumAllFiles(FILELIBENUMPROC callback, int ascending);

 private:
  friend struct CFileLibTestPeer;
  struct Cache;

  bool Ready(bool writing);
  int Failed();
  void SetInitHeader();
  void WriteFileLibHeader();
  void PurgeBlock();
  void PurgeEntry();
  void ReadBlock();
  void WriteBlock();
  DWORD AcquireFreeBlock(DWORD previous, bool reserveOnly);
  void AppendFreeBlock(DWORD first, DWORD last);
  DWORD LastBlockOf(DWORD first, int sizeHint);
  int SearchEntry(LPCSTR name);
  int GotoFreeEntry();
  void CreateFileEntry(LPCSTR name, DWORD attribute, int size, DWORD order);
  void WriteDataToLib(const BYTE* data);
  void ReadDataInLib(BYTE* dest);
  void WriteEntry();
  void AddOrder(DWORD order);
  void DeleteOrder(DWORD order);
  void ShiftOrders(DWORD order, bool add);
  void LoadTable();
  void WriteTableBlocks(size_t from, size_t to, bool lastFirst);
  void WalkChain(DWORD first, int blocksHint, bool (*visit)(void* context, DWORD offset, const BYTE* block),
                 void* context);
  void MapBlocks();
  void RecoverCount();
  void CheckBlockOffset(DWORD offset) const;
  void CheckGrowth(int size) const;
  void CheckSize(LONG size) const;
  DWORD FileBlocks() const;
  DWORD GridEnd() const;
  void ReadAt(DWORD offset, void* buffer, UINT count);
  // Reads the file from `offset` into the parts in turn, all of them.
  void ReadScatteredAt(DWORD offset, iovec* parts, int count);
  void WriteAt(DWORD offset, const void* buffer, UINT count, int seekCode);

  tagHeader m_header;
  tagBlock m_block;    // the one block buffer
  DATAPOS m_pos;       // the block in the buffer and the offset in its data
  tagEntry m_entry;    // the current entry
  DATAPOS m_entryPos;  // where the current entry starts in the entry table
  CFile* m_pFile;      // null while closed
  LPSTR m_pszPath;
  CLongSet m_reserved;  // blocks handed out past the end, not yet written
  BOOL m_bReadOnly;
  uint64_t m_nFileLength;  // kept as the file grows: no other opening writes it
  Cache* m_pCache;  // the entry table as read, and room for runs of blocks
};
