// The container file.
//
// Every reader assumes the file is hostile: a chain walk stops at a link off
// the block grid, past the end of the file or after more blocks than the
// file holds; counts and sizes are checked against the file's blocks before
// anything is allocated.  Every writer assumes any write may fail, and orders
// its writes so that no block ever belongs to two chains, neither in the
// object nor in the file: a block leaves the free list in the header on disk
// before it is linked anywhere, a new chain and its entry are written before
// the old chain is freed, and an entry is freed before its chain joins the
// free list.  A failure may lose blocks (they belong to no chain); it never
// shares them.
//
// The object keeps the entry table as read (its blocks and their data), so
// that lookups do not read the table again; the file cannot change under it
// while it is open, since every opening takes the file's lock.  After a
// failed operation the copy is dropped and read again when next needed.
#include "pellax/filelib.h"

#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ostrel/Ostrel.h"
#include "platform/exception.h"
#include "platform/file.h"

namespace {

const char kSignature[31] = "FileLib 1.0,by Q.X. April,1997";
const DWORD kHeaderSize = 76;
const DWORD kBlockSize = 512;
const int kDataSize = 508;
const int kEntrySize = 76;
const int kNameMax = 59;
const int kFlagMax = 24;
const uint64_t kMaxFileLength = 0x7FFFFFFF;
const int kMaxRunBlocks = 256;  // blocks read at once along a chain
const int kMinRunBlocks = 8;    // blocks read at once after a member's chain leaves a run

// Ends an operation with a code for SetErrorFlag (-1: none).
struct Failure {
  int code;
};

[[noreturn]] void Fail(int code) { throw Failure{code}; }

DWORD Get32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
         static_cast<DWORD>(p[3]) << 24;
}

void Put32(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

void EncodeHeader(const tagHeader& h, BYTE* p) {
  std::memcpy(p, h.signature, 31);
  std::memcpy(p + 31, h.reserved, 4);
  std::memcpy(p + 35, h.userFlag, 25);
  Put32(p + 60, static_cast<DWORD>(h.fileCount));
  Put32(p + 64, h.entryTable);
  Put32(p + 68, h.freeHead);
  Put32(p + 72, h.freeTail);
}

// Texts read from disk are cut at their fields.
void DecodeHeader(const BYTE* p, tagHeader& h) {
  std::memcpy(h.signature, p, 31);
  std::memcpy(h.reserved, p + 31, 4);
  std::memcpy(h.userFlag, p + 35, 25);
  h.userFlag[kFlagMax] = '\0';
  h.fileCount = static_cast<LONG>(Get32(p + 60));
  h.entryTable = Get32(p + 64);
  h.freeHead = Get32(p + 68);
  h.freeTail = Get32(p + 72);
}

void EncodeEntry(const tagEntry& e, BYTE* p) {
  Put32(p, e.firstBlock);
  Put32(p + 4, static_cast<DWORD>(e.size));
  Put32(p + 8, e.attribute);
  Put32(p + 12, e.order);
  std::memcpy(p + 16, e.name, 60);
}

void DecodeEntry(const BYTE* p, tagEntry& e) {
  e.firstBlock = Get32(p);
  e.size = static_cast<LONG>(Get32(p + 4));
  e.attribute = Get32(p + 8);
  e.order = Get32(p + 12);
  std::memcpy(e.name, p + 16, 60);
  e.name[kNameMax] = '\0';
}

// The name field at p (read as cut at 59 bytes) equals name.
bool NameEquals(const BYTE* p, LPCSTR name) {
  for (int i = 0; i < kNameMax; ++i) {
    if (static_cast<BYTE>(name[i]) != p[i]) return false;
    if (name[i] == '\0') return true;
  }
  return name[kNameMax] == '\0';
}

// At most 59 bytes of a name, as stored.
std::string StoredName(LPCSTR name) { return std::string(name, strnlen(name, kNameMax)); }

// Blocks a member of `size` bytes owns: one even when empty.
int BlocksFor(int size) { return size > 0 ? CeilDiv(size, kDataSize) : 1; }

bool BadName(LPCSTR name) { return !name || !*name; }
bool BadData(LPCVOID data, int size) { return size < 0 || (!data && size > 0); }

}  // namespace

// The entry table as read: its blocks in chain order and their data areas
// laid end to end, plus room for reading runs of blocks.
struct CFileLib::Cache {
  bool loaded = false;
  std::vector<DWORD> blocks;
  std::vector<BYTE> data;  // 508 bytes per block
  int slot = -1;           // slot of the current entry
  std::vector<BYTE> run;
  std::vector<BYTE> written;  // the blocks of a run being written
  std::unordered_set<DWORD> jumps;  // targets of the links followed in a walk
  // Names of the used entries to their slots, kept while the table is sound:
  // as many used entries as the count says, no name twice.  Otherwise
  // lookups scan the table.
  bool indexed = false;
  std::unordered_map<std::string, int> index;

  int Slots() const { return static_cast<int>(data.size() / kEntrySize); }
  BYTE* At(int slot) { return data.data() + static_cast<size_t>(slot) * kEntrySize; }
  DATAPOS Pos(int s) const {
    size_t p = static_cast<size_t>(s) * kEntrySize;
    return DATAPOS{p / kDataSize < blocks.size() ? blocks[p / kDataSize] : 0, static_cast<int>(p % kDataSize)};
  }
  void Drop() {
    loaded = false;
    blocks.clear();
    data.clear();
    slot = -1;
    indexed = false;
    index.clear();
  }
  static std::string NameAt(const BYTE* entry) {
    auto* name = reinterpret_cast<const char*>(entry + 16);
    return std::string(name, strnlen(name, kNameMax));
  }
  // What each block of the file is, as far as its chains tell, while the
  // container is open for writing: built when it is opened, kept up by
  // every allocation and every freeing, so that no allocation hands out a
  // block that a chain holds.  Failed operations leave it as it is: what
  // they lost stays taken.
  static constexpr BYTE kUnknown = 0, kFree = 1, kChained = 2;
  std::vector<BYTE> owners;  // by the block's place on the grid
  bool damaged = false;      // the container was found broken when opened
  std::vector<DWORD> chain;  // the chain that LastBlockOf walked last
  BYTE OwnerOf(DWORD offset) const {
    if (offset < kHeaderSize) return kUnknown;
    size_t k = (offset - kHeaderSize) / kBlockSize;
    return k < owners.size() ? owners[k] : kUnknown;
  }
  void SetOwner(DWORD offset, BYTE owner) {
    size_t k = (offset - kHeaderSize) / kBlockSize;
    if (k >= owners.size()) owners.resize(k + 1, kUnknown);
    owners[k] = owner;
  }
  // Builds the index when the table is sound.
  void Index(LONG count) {
    index.clear();
    LONG used = 0;
    for (int s = 0; s < Slots(); ++s) {
      if (Get32(At(s)) == 0) continue;
      ++used;
      if (!index.emplace(NameAt(At(s)), s).second) used = -1;  // a name twice
      if (used < 0) break;
    }
    indexed = used == count;
    if (!indexed) index.clear();
  }
  // Keeps the index as the entry at slot s changes from old to now.
  void Reindex(int s, const BYTE* old, const BYTE* now) {
    if (!indexed) return;
    if (Get32(old) != 0) index.erase(NameAt(old));
    if (Get32(now) != 0) index[NameAt(now)] = s;
  }
};

// ------------------------------------------------------------------ set-up

CFileLib::CFileLib(LPCSTR path)
    : m_header(),
      m_block(),
      m_pos(),
      m_entry(),
      m_entryPos(),
      m_pFile(nullptr),
      m_pszPath(nullptr),
      m_bReadOnly(FALSE),
      m_nFileLength(0),
      m_pCache(new Cache) {
  size_t n = path ? std::strlen(path) : 0;
  m_pszPath = new char[n + 1];
  if (n) std::memcpy(m_pszPath, path, n);
  m_pszPath[n] = '\0';
}

CFileLib::~CFileLib() {
  CloseFileLibFile();
  delete[] m_pszPath;
  delete m_pCache;
}

int CFileLib::OpenFileLibFile(int readOnly) {
  CloseFileLibFile();
  if (!*m_pszPath) {
    SetErrorFlag(0);
    return 0;
  }
  // A container made here has its name made durable with its header.
  const bool made = !readOnly && !PlatformFileExists(m_pszPath);
  auto* file = new (std::nothrow) CFile;
  UINT flags = readOnly ? (CFile::modeRead | CFile::shareDenyWrite)
                        : (CFile::modeReadWrite | CFile::modeCreate | CFile::modeNoTruncate | CFile::shareExclusive);
  if (!file || !file->Open(m_pszPath, flags | CFile::osSequentialScan)) {
    delete file;
    SetErrorFlag(0);
    return 0;
  }
  m_pFile = file;
  m_bReadOnly = readOnly ? TRUE : FALSE;
  try {
    m_nFileLength = m_pFile->GetLength();
    if (m_nFileLength == 0 && !readOnly) {
      // Only an empty file is made a container.
      SetInitHeader();
      WriteFileLibHeader();
      if (made && !PlatformFlushFolder(PlatformFolderOf(m_pszPath).c_str())) Fail(2);
      return 1;
    }
    if (m_nFileLength < kHeaderSize) Fail(1);
    BYTE raw[kHeaderSize];
    ReadAt(0, raw, kHeaderSize);
    if (std::memcmp(raw, kSignature, sizeof kSignature) != 0) Fail(3);
    DecodeHeader(raw, m_header);
    // The count cannot pass the slots that the file's blocks could hold.
    uint64_t slots = static_cast<uint64_t>(FileBlocks()) * kDataSize / kEntrySize;
    if (m_header.fileCount < 0 || static_cast<uint64_t>(m_header.fileCount) > slots ||
        (m_header.fileCount > 0 && m_header.entryTable == 0))
      Fail(1);
    if (!readOnly) {
      try {
        MapBlocks();
      } catch (const Failure&) {
        // Writing would hand out blocks that chains hold, or follow links
        // that lead nowhere: the container is kept for reading.
        m_pCache->damaged = true;
        m_bReadOnly = TRUE;
        m_pCache->Drop();
        SetErrorFlag(1);
        return 1;
      }
    }
    try {
      RecoverCount();
    } catch (const Failure&) {
      if (!readOnly) throw;
      m_pCache->Drop();  // a table that cannot be read fails the operations that need it
    }
    return 1;
  } catch (...) {
    Failed();
    CloseFileLibFile();
    return 0;
  }
}

void CFileLib::CloseFileLibFile() {
  if (m_pFile) {
    try {
      m_pFile->Close();
    } catch (CException* e) {
      e->Delete();
    }
    delete m_pFile;
    m_pFile = nullptr;
  }
  std::memset(&m_header, 0, sizeof m_header);
  m_reserved.ClearAll();
  m_pCache->Drop();
  m_pCache->owners.clear();
  m_pCache->chain.clear();
  m_pCache->damaged = false;
  m_bReadOnly = FALSE;
  m_nFileLength = 0;
}

// False, with code 2 for a write to a read-only container, when the
// operation cannot run.
bool CFileLib::Ready(bool writing) {
  if (!m_pFile) return false;
  if (writing && m_pCache->damaged) {
    SetErrorFlag(1);
    return false;
  }
  if (writing && m_bReadOnly) {
    SetErrorFlag(2);
    return false;
  }
  return true;
}

// Ends a failed operation (called from a catch block): records its code,
// forgets the reserved blocks and the table as read.
int CFileLib::Failed() {
  try {
    throw;
  } catch (const Failure& f) {
    if (f.code >= 0) SetErrorFlag(f.code);
  } catch (CFileException* e) {
    e->Delete();
    SetErrorFlag(1);
  } catch (CException* e) {  // memory ran out
    e->Delete();
  } catch (...) {
  }
  m_reserved.ClearAll();
  m_pCache->Drop();
  return 0;
}

// ------------------------------------------------------- file input, output

void CFileLib::ReadAt(DWORD offset, void* buffer, UINT count) {
  UINT n = 0;
  try {
    m_pFile->Seek(offset, CFile::begin);
    n = m_pFile->Read(buffer, count);
  } catch (CFileException* e) {
    e->Delete();
    Fail(1);
  }
  if (n != count) Fail(1);
}

void CFileLib::WriteAt(DWORD offset, const void* buffer, UINT count, int seekCode) {
  try {
    m_pFile->Seek(offset, CFile::begin);
  } catch (CFileException* e) {
    e->Delete();
    Fail(seekCode);
  }
  try {
    m_pFile->Write(buffer, count);
  } catch (CFileException* e) {
    e->Delete();
    Fail(2);
  }
  m_nFileLength = std::max<uint64_t>(m_nFileLength, static_cast<uint64_t>(offset) + count);
}

// Whole blocks that lie in the file (none past 4 GiB can be named).
DWORD CFileLib::FileBlocks() const {
  uint64_t len = std::min<uint64_t>(m_nFileLength, 0xFFFFFFFFu);
  return len < kHeaderSize ? 0 : static_cast<DWORD>((len - kHeaderSize) / kBlockSize);
}

// Where a block appended at the end goes: the first grid place at or after
// the end of the file, even when the file's length is off the grid.
DWORD CFileLib::GridEnd() const {
  uint64_t len = std::max<uint64_t>(m_nFileLength, kHeaderSize);
  uint64_t blocks = (len - kHeaderSize + kBlockSize - 1) / kBlockSize;
  return static_cast<DWORD>(std::min<uint64_t>(kHeaderSize + blocks * kBlockSize, 0xFFFFFFFFu));
}

void CFileLib::CheckBlockOffset(DWORD offset) const {
  if (offset < kHeaderSize || (offset - kHeaderSize) % kBlockSize != 0 ||
      static_cast<uint64_t>(offset) + kBlockSize > m_nFileLength)
    Fail(1);
}

// A member of `size` bytes must fit in the file even if every block it and a
// new entry-table block need were appended.
void CFileLib::CheckGrowth(int size) const {
  uint64_t end = GridEnd() + static_cast<uint64_t>(kBlockSize) * (static_cast<uint64_t>(BlocksFor(size)) + 1);
  if (end > kMaxFileLength) Fail(2);
}

// A size read from disk must fit in the file's blocks.
void CFileLib::CheckSize(LONG size) const {
  if (size < 0 || static_cast<DWORD>(BlocksFor(size)) > FileBlocks()) Fail(1);
}

void CFileLib::SetInitHeader() {
  std::memset(&m_header, 0, sizeof m_header);
  std::memcpy(m_header.signature, kSignature, sizeof kSignature);
}

void CFileLib::WriteFileLibHeader() {
  if (!m_pFile) Fail(-1);
  BYTE raw[kHeaderSize];
  EncodeHeader(m_header, raw);
  WriteAt(0, raw, kHeaderSize, 1);
}

void CFileLib::PurgeBlock() { std::memset(&m_block, 0, sizeof m_block); }

void CFileLib::PurgeEntry() { std::memset(&m_entry, 0, sizeof m_entry); }

void CFileLib::ReadBlock() {
  CheckBlockOffset(m_pos.block);
  BYTE raw[kBlockSize];
  ReadAt(m_pos.block, raw, kBlockSize);
  m_block.next = Get32(raw);
  std::memcpy(m_block.data, raw + 4, kDataSize);
  m_pos.offset = 0;
}

void CFileLib::WriteBlock() {
  m_reserved.DeleteElement(static_cast<LONG>(m_pos.block));
  BYTE raw[kBlockSize];
  Put32(raw, m_block.next);
  std::memcpy(raw + 4, m_block.data, kDataSize);
  WriteAt(m_pos.block, raw, kBlockSize, 2);
}

// ------------------------------------------------------------------ chains

void CFileLib::WalkChain(DWORD first, int blocksHint, bool (*visit)(void*, DWORD, const BYTE*), void* context) {
  const DWORD limit = FileBlocks();
  DWORD visited = 0;
  DWORD at = first;
  CheckBlockOffset(at);
  std::vector<BYTE>& run = m_pCache->run;
  // A loop has a link that does not lead to the block just after it; its
  // target comes round again.  Links to the next block cannot loop.
  std::unordered_set<DWORD>& jumps = m_pCache->jumps;
  jumps.clear();
  jumps.insert(first);
  for (;;) {
    // A run of consecutive blocks from `at`, as many as the hint asks and
    // the file holds.
    uint64_t inFile = (m_nFileLength - at) / kBlockSize;
    int count = static_cast<int>(std::min<uint64_t>({static_cast<uint64_t>(std::max(blocksHint, 1)),
                                                     static_cast<uint64_t>(kMaxRunBlocks), inFile}));
    size_t bytes = static_cast<size_t>(count) * kBlockSize;
    if (run.size() < bytes) run.resize(bytes);
    ReadAt(at, run.data(), static_cast<UINT>(bytes));
    int i = 0;
    for (;;) {
      DWORD offset = at + static_cast<DWORD>(i) * kBlockSize;
      const BYTE* block = run.data() + static_cast<size_t>(i) * kBlockSize;
      if (++visited > limit) Fail(1);  // more blocks than the file holds
      --blocksHint;
      if (!visit(context, offset, block)) return;
      DWORD next = Get32(block);
      if (next == 0) return;
      CheckBlockOffset(next);
      if (i + 1 < count && next == offset + kBlockSize) {
        ++i;
        continue;
      }
      if (!jumps.insert(next).second) Fail(1);
      at = next;
      break;
    }
  }
}

// The last block of the chain from first; the chain's blocks are kept for
// AppendFreeBlock.
DWORD CFileLib::LastBlockOf(DWORD first, int sizeHint) {
  std::vector<DWORD>& chain = m_pCache->chain;
  chain.clear();
  WalkChain(first, BlocksFor(sizeHint), [](void* c, DWORD offset, const BYTE*) {
    static_cast<std::vector<DWORD>*>(c)->push_back(offset);
    return true;
  }, &chain);
  return chain.back();
}

// Follows every chain of the container: the entry table, the data chain of
// every used entry (counted or not) and the free list from its head to its
// tail.  Fails (code 1) when a chain loops or leaves the file, when a block
// lies in two chains, or when the free tail, whose link a freeing writes,
// is a block of another chain.
void CFileLib::MapBlocks() {
  Cache& c = *m_pCache;
  LoadTable();
  c.owners.assign(FileBlocks(), Cache::kUnknown);
  auto claim = [](void* p, DWORD offset, const BYTE*) {
    auto& cache = *static_cast<Cache*>(p);
    if (cache.OwnerOf(offset) != Cache::kUnknown) Fail(1);
    cache.SetOwner(offset, Cache::kChained);
    return true;
  };
  for (DWORD block : c.blocks) claim(&c, block, nullptr);
  for (int s = 0; s < c.Slots(); ++s) {
    const DWORD first = Get32(c.At(s));
    if (first != 0) WalkChain(first, BlocksFor(std::max<LONG>(static_cast<LONG>(Get32(c.At(s) + 4)), 0)), claim, &c);
  }
  if (m_header.freeHead != 0) {
    struct FreeWalk {
      Cache* cache;
      DWORD tail;
    } walk{&c, m_header.freeTail};
    WalkChain(m_header.freeHead, 1, [](void* p, DWORD offset, const BYTE*) {
      auto& w = *static_cast<FreeWalk*>(p);
      if (w.cache->OwnerOf(offset) != Cache::kUnknown) Fail(1);
      w.cache->SetOwner(offset, Cache::kFree);
      return offset != w.tail;  // the list ends at its tail, whatever its next says
    }, &walk);
  }
  if (m_header.freeTail != 0 && c.OwnerOf(m_header.freeTail) == Cache::kChained) Fail(1);
}

// An addition writes its entry before the header that counts it: after a
// failed header write the file holds one used entry more than its count.
// That entry is whole (its data was written first), so the count is taken
// from the entries.
void CFileLib::RecoverCount() {
  if (m_header.entryTable == 0) return;
  LoadTable();
  Cache& c = *m_pCache;
  LONG used = 0;
  for (int s = 0; s < c.Slots(); ++s)
    if (Get32(c.At(s)) != 0) ++used;
  if (used != m_header.fileCount + 1) return;
  m_header.fileCount = used;
  c.Index(used);
  if (!m_bReadOnly) WriteFileLibHeader();
}

// Makes a new block current, taken from the head of the free list or placed
// after the end of the file and the blocks reserved there.  Unless
// reserveOnly, the zeroed block is written.  With a previous block, that
// block is linked to the new one.
DWORD CFileLib::AcquireFreeBlock(DWORD previous, bool reserveOnly) {
  DWORD offset;
  if (m_header.freeHead != 0) {
    offset = m_header.freeHead;
    m_pos.block = offset;
    ReadBlock();
    // A free block, never one that a chain holds: the list is broken.
    if (m_pCache->OwnerOf(offset) != Cache::kFree) {
      m_pCache->damaged = true;
      Fail(1);
    }
    m_pCache->SetOwner(offset, Cache::kChained);
    // Taking the tail empties the list, whatever its next says.
    if (offset == m_header.freeTail || m_block.next == 0) {
      m_header.freeHead = 0;
      m_header.freeTail = 0;
    } else {
      m_header.freeHead = m_block.next;
    }
    // Off the list on disk before it is linked anywhere.
    WriteFileLibHeader();
    PurgeBlock();
    if (!reserveOnly) WriteBlock();
  } else {
    uint64_t at = GridEnd() + static_cast<uint64_t>(kBlockSize) * static_cast<uint64_t>(m_reserved.CountAll());
    if (at + kBlockSize > kMaxFileLength) Fail(2);
    offset = static_cast<DWORD>(at);
    m_pos.block = offset;
    m_pCache->SetOwner(offset, Cache::kChained);
    PurgeBlock();
    if (reserveOnly)
      m_reserved.AddElement(static_cast<LONG>(offset));
    else
      WriteBlock();
  }
  if (previous != 0) {
    m_pos.block = previous;
    ReadBlock();
    m_block.next = offset;
    WriteBlock();
    m_pos.block = offset;
    PurgeBlock();
  }
  m_pos.offset = 0;
  return offset;
}

// Puts the chain first..last (the one LastBlockOf walked) at the tail of the
// free list.
void CFileLib::AppendFreeBlock(DWORD first, DWORD last) {
  Cache& c = *m_pCache;
  if (m_header.freeTail == 0) {
    m_header.freeHead = first;
  } else {
    // The tail's link is written: it must not be a block of a chain.
    if (c.OwnerOf(m_header.freeTail) == Cache::kChained) {
      c.damaged = true;
      Fail(1);
    }
    m_pos.block = m_header.freeTail;
    ReadBlock();
    m_block.next = first;
    WriteBlock();
  }
  m_header.freeTail = last;
  if (!c.chain.empty() && c.chain.front() == first && c.chain.back() == last)
    for (DWORD block : c.chain) c.SetOwner(block, Cache::kFree);
}

// ------------------------------------------------------------- entry table

void CFileLib::LoadTable() {
  Cache& c = *m_pCache;
  if (c.loaded) return;
  c.Drop();
  if (m_header.entryTable != 0) {
    WalkChain(m_header.entryTable, 1, [](void* p, DWORD offset, const BYTE* block) {
      auto& cache = *static_cast<Cache*>(p);
      cache.blocks.push_back(offset);
      cache.data.insert(cache.data.end(), block + 4, block + kBlockSize);
      return true;
    }, &c);
  }
  c.Index(m_header.fileCount);
  c.loaded = true;
}

// Writes the table blocks holding data bytes [from, to), in table order or,
// with lastFirst, from the last one back.
void CFileLib::WriteTableBlocks(size_t from, size_t to, bool lastFirst) {
  Cache& c = *m_pCache;
  size_t begin = from / kDataSize;
  size_t end = std::min(c.blocks.size(), (to + kDataSize - 1) / kDataSize);
  for (size_t i = begin; i < end; ++i) {
    size_t b = lastFirst ? end - 1 - (i - begin) : i;
    BYTE raw[kBlockSize];
    Put32(raw, b + 1 < c.blocks.size() ? c.blocks[b + 1] : 0);
    std::memcpy(raw + 4, c.data.data() + b * kDataSize, kDataSize);
    WriteAt(c.blocks[b], raw, kBlockSize, 2);
  }
}

// Slot of the used entry named `name` among the first file-count used ones
// (-1 when there is none; the table's end ends the search); it becomes the
// current entry.
int CFileLib::SearchEntry(LPCSTR name) {
  LoadTable();
  Cache& c = *m_pCache;
  int found = -1;
  if (c.indexed) {
    auto it = c.index.find(name);
    if (it != c.index.end()) found = it->second;
  } else {
    const int slots = c.Slots();
    LONG seen = 0;
    for (int s = 0; s < slots && seen < m_header.fileCount && found < 0; ++s) {
      const BYTE* p = c.At(s);
      if (Get32(p) == 0) continue;
      ++seen;
      if (NameEquals(p + 16, name)) found = s;
    }
  }
  if (found >= 0) {
    DecodeEntry(c.At(found), m_entry);
    m_entryPos = c.Pos(found);
    c.slot = found;
  }
  return found;
}

// Where a new entry goes: the first free slot among the first file-count
// slots, else the slot after them, the table growing by a block when the
// entry does not fit.
int CFileLib::GotoFreeEntry() {
  LoadTable();
  Cache& c = *m_pCache;
  int slot;
  if (c.blocks.empty()) {
    DWORD first = AcquireFreeBlock(0, false);
    c.blocks.push_back(first);
    c.data.assign(kDataSize, 0);
    m_header.entryTable = first;
    slot = 0;
  } else {
    const int slots = c.Slots();
    const int read = static_cast<int>(std::min<LONG>(m_header.fileCount, slots));
    slot = read;
    for (int s = 0; s < read; ++s) {
      if (Get32(c.At(s)) == 0) {
        slot = s;
        break;
      }
    }
    if (static_cast<size_t>(slot + 1) * kEntrySize > c.data.size()) {
      DWORD block = AcquireFreeBlock(c.blocks.back(), false);
      c.blocks.push_back(block);
      c.data.resize(c.data.size() + kDataSize, 0);
    }
  }
  m_entryPos = c.Pos(slot);
  c.slot = slot;
  return slot;
}

void CFileLib::CreateFileEntry(LPCSTR name, DWORD attribute, int size, DWORD order) {
  PurgeEntry();
  std::memcpy(m_entry.name, name, strnlen(name, kNameMax));
  m_entry.attribute = attribute;
  m_entry.size = size;
  m_entry.order = order;
  m_entry.firstBlock = AcquireFreeBlock(0, false);
}

// Writes the current entry at the entry position.  An entry that straddles
// two blocks and turns a free slot into a used one has its second block
// written first: the slot counts as used only once the entry is whole,
// since its first field (in the first block) marks it.  A slot being freed
// is marked free by its first block, written first.
void CFileLib::WriteEntry() {
  Cache& c = *m_pCache;
  size_t at = static_cast<size_t>(c.slot) * kEntrySize;
  bool becomesUsed = Get32(c.data.data() + at) == 0 && m_entry.firstBlock != 0;
  BYTE old[kEntrySize];
  std::memcpy(old, c.data.data() + at, kEntrySize);
  EncodeEntry(m_entry, c.data.data() + at);
  c.Reindex(c.slot, old, c.data.data() + at);
  WriteTableBlocks(at, at + kEntrySize, becomesUsed);
}

// AddOrder adds 1 to every order number >= order, DeleteOrder takes 1 from
// every one > order, over the first file-count used entries; the blocks that
// changed are written.
void CFileLib::AddOrder(DWORD order) { ShiftOrders(order, true); }
void CFileLib::DeleteOrder(DWORD order) { ShiftOrders(order, false); }

void CFileLib::ShiftOrders(DWORD order, bool add) {
  LoadTable();
  Cache& c = *m_pCache;
  size_t from = c.data.size(), to = 0;
  LONG seen = 0;
  for (int s = 0; s < c.Slots() && seen < m_header.fileCount; ++s) {
    BYTE* p = c.At(s);
    if (Get32(p) == 0) continue;
    ++seen;
    DWORD o = Get32(p + 12);
    if (add ? o < order : o <= order) continue;
    Put32(p + 12, add ? o + 1 : o - 1);
    from = std::min(from, static_cast<size_t>(s) * kEntrySize);
    to = static_cast<size_t>(s + 1) * kEntrySize;
  }
  if (from < to) WriteTableBlocks(from, to, false);
}

// ------------------------------------------------------------- member data

// Writes `size` bytes of the current entry from its first block on; each
// further block is reserved, linked from the one before and then written.
void CFileLib::WriteDataToLib(const BYTE* data) {
  // The chain's blocks are written in runs of consecutive blocks, one write
  // each.  A block is written once the block after it is taken (its link),
  // so a block taken from the free list is off the list on disk before any
  // write links it; a failed write loses the blocks of its run and those
  // taken after it, never shares them.
  std::vector<BYTE>& run = m_pCache->written;
  const size_t room = static_cast<size_t>(kMaxRunBlocks) * kBlockSize;
  if (run.size() < room) run.resize(room);
  DWORD runStart = 0;
  int runCount = 0;
  const auto flush = [&] {
    WriteAt(runStart, run.data(), static_cast<UINT>(runCount) * kBlockSize, 2);
    for (int i = 0; i < runCount; ++i)
      m_reserved.DeleteElement(static_cast<LONG>(runStart + static_cast<DWORD>(i) * kBlockSize));
    runCount = 0;
  };
  int remaining = m_entry.size;
  DWORD current = m_entry.firstBlock;
  for (;;) {
    const int n = std::min(remaining, kDataSize);
    const DWORD next = remaining > n ? AcquireFreeBlock(0, true) : 0;
    if (runCount == kMaxRunBlocks || (runCount > 0 && current != runStart + static_cast<DWORD>(runCount) * kBlockSize))
      flush();
    if (runCount == 0) runStart = current;
    BYTE* raw = run.data() + static_cast<size_t>(runCount++) * kBlockSize;
    Put32(raw, next);
    if (n > 0) std::memcpy(raw + 4, data, static_cast<size_t>(n));
    std::memset(raw + 4 + n, 0, static_cast<size_t>(kDataSize - n));
    data += n;
    remaining -= n;
    if (next == 0) break;
    current = next;
  }
  // The last block stays the current one.
  m_block.next = 0;
  std::memcpy(m_block.data, run.data() + static_cast<size_t>(runCount - 1) * kBlockSize + 4, kDataSize);
  m_pos.block = current;
  m_pos.offset = 0;
  flush();
}

// Reads the member's bytes along its chain in runs of consecutive blocks,
// one read each.  A run's blocks go straight into dest as far as their raw
// bytes fit in what is left of it, the rest into the run buffer, in the same
// read; each block's data is then moved down over the links, so the data of
// the k-th block of the chain lands at 508k, and the blocks of a run read
// past a link that leaves the run are simply written over later.  A run is
// as long as the member needs; after a link that leaves a run, the next is
// twice as long as the blocks used of the last (at least kMinRunBlocks), so
// that a scattered chain reads little more than its own blocks.
void CFileLib::ReadDataInLib(BYTE* dest) {
  const DWORD limit = FileBlocks();
  DWORD visited = 0;
  int remaining = m_entry.size;
  BYTE* out = dest;
  DWORD at = m_entry.firstBlock;
  CheckBlockOffset(at);
  std::unordered_set<DWORD>& jumps = m_pCache->jumps;
  jumps.clear();
  jumps.insert(at);
  uint64_t runBlocks = UINT32_MAX;
  for (;;) {
    const uint64_t inFile = (m_nFileLength - at) / kBlockSize;
    const uint64_t need = static_cast<uint64_t>(CeilDiv(remaining, kDataSize));
    const int count = static_cast<int>(std::min({need, inFile, runBlocks}));
    const int direct = std::min(count, remaining / static_cast<int>(kBlockSize));
    const size_t spill = static_cast<size_t>(count - direct) * kBlockSize;
    if (m_pCache->run.size() < spill) m_pCache->run.resize(spill);
    iovec parts[2] = {{out, static_cast<size_t>(direct) * kBlockSize}, {m_pCache->run.data(), spill}};
    ReadScatteredAt(at, direct > 0 ? parts : parts + 1, direct > 0 && spill > 0 ? 2 : 1);
    for (int i = 0;; ++i) {
      if (++visited > limit) Fail(1);  // more blocks than the file holds
      const BYTE* block = i < direct ? out + static_cast<size_t>(i) * (kBlockSize - kDataSize)
                                     : m_pCache->run.data() + static_cast<size_t>(i - direct) * kBlockSize;
      // `out` has moved on by the data of the blocks before: block i's raw
      // bytes start 4i bytes past it when read straight into dest.
      const DWORD next = Get32(block);
      const int n = std::min(remaining, kDataSize);
      std::memmove(out, block + 4, static_cast<size_t>(n));  // never past the next block's start
      out += n;
      remaining -= n;
      if (remaining == 0) return;
      if (next == 0) Fail(1);  // the chain ends before the member does
      CheckBlockOffset(next);
      const DWORD offset = at + static_cast<DWORD>(i) * kBlockSize;
      if (i + 1 < count && next == offset + kBlockSize) continue;
      if (!jumps.insert(next).second) Fail(1);  // a loop
      runBlocks = std::max<uint64_t>(kMinRunBlocks, 2 * static_cast<uint64_t>(i + 1));
      at = next;
      break;
    }
  }
}

void CFileLib::ReadScatteredAt(DWORD offset, iovec* parts, int count) {
  off_t from = static_cast<off_t>(offset);
  while (count > 0) {
    const ssize_t n = ::preadv(m_pFile->m_hFile, parts, count, from);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(1);  // an error, or the file ends before the blocks
    from += n;
    // Past the parts filled; into the one filled in part.
    size_t done = static_cast<size_t>(n);
    while (count > 0 && done >= parts->iov_len) {
      done -= parts->iov_len;
      ++parts;
      --count;
    }
    if (count > 0) {
      parts->iov_base = static_cast<BYTE*>(parts->iov_base) + done;
      parts->iov_len -= done;
    }
  }
}

// -------------------------------------------------------------- operations

LPCSTR CFileLib::GetUserFlag() const { return m_header.userFlag; }

int CFileLib::SetUserFlag(LPCSTR text) {
  if (!text || !Ready(true)) return 0;
  char old[sizeof m_header.userFlag];
  std::memcpy(old, m_header.userFlag, sizeof old);
  std::memset(m_header.userFlag, 0, sizeof m_header.userFlag);
  std::memcpy(m_header.userFlag, text, strnlen(text, kFlagMax));
  try {
    WriteFileLibHeader();
    return 1;
  } catch (...) {
    std::memcpy(m_header.userFlag, old, sizeof old);
    return Failed();
  }
}

int CFileLib::AddFile(LPCSTR name, DWORD attribute, LPCVOID data, int size) {
  if (BadName(name) || BadData(data, size) || !Ready(true)) return 0;
  try {
    std::string stored = StoredName(name);
    if (SearchEntry(stored.c_str()) >= 0) return 1;
    CheckGrowth(size);
    GotoFreeEntry();
    CreateFileEntry(stored.c_str(), attribute, size, static_cast<DWORD>(m_header.fileCount));
    WriteDataToLib(static_cast<const BYTE*>(data));
    WriteEntry();
    ++m_header.fileCount;
    WriteFileLibHeader();
    return 1;
  } catch (...) {
    return Failed();
  }
}

int CFileLib::InsertFile(LPCSTR name, DWORD attribute, LPCVOID data, int size, int order) {
  if (BadName(name) || BadData(data, size) || order < 0 || !Ready(true)) return 0;
  if (order >= m_header.fileCount) return AddFile(name, attribute, data, size);
  try {
    std::string stored = StoredName(name);
    if (SearchEntry(stored.c_str()) >= 0) return 1;
    CheckGrowth(size);
    AddOrder(static_cast<DWORD>(order));
    GotoFreeEntry();
    CreateFileEntry(stored.c_str(), attribute, size, static_cast<DWORD>(order));
    WriteDataToLib(static_cast<const BYTE*>(data));
    WriteEntry();
    ++m_header.fileCount;
    WriteFileLibHeader();
    return 1;
  } catch (...) {
    return Failed();
  }
}

int CFileLib::DeleteFileA(LPCSTR name) {
  if (BadName(name) || !Ready(true)) return 0;
  try {
    if (SearchEntry(name) < 0) Fail(4);
    DWORD order = m_entry.order;
    DWORD first = m_entry.firstBlock;
    DWORD last = LastBlockOf(first, m_entry.size);  // a broken chain fails before any write
    PurgeEntry();
    WriteEntry();  // the slot is free before the chain joins the free list
    --m_header.fileCount;
    AppendFreeBlock(first, last);
    WriteFileLibHeader();
    DeleteOrder(order);
    return 1;
  } catch (...) {
    return Failed();
  }
}

int CFileLib::ExtractFile(LPCSTR name, HGLOBAL& handle, int& size) {
  if (BadName(name) || !Ready(false)) return 0;
  HGLOBAL block = nullptr;
  try {
    if (SearchEntry(name) < 0) Fail(4);
    CheckSize(m_entry.size);
    if (m_entry.size == 0) {
      handle = nullptr;
      size = 0;
      return 1;
    }
    auto* dest = static_cast<BYTE*>(GlobalGetMem(&block, static_cast<DWORD>(m_entry.size), 0, 0));
    if (!dest) Fail(-1);
    ReadDataInLib(dest);
    GlobalUnlock(block);
    handle = block;
    size = m_entry.size;
    return 1;
  } catch (...) {
    if (block) GlobalFreeMem(&block);
    return Failed();
  }
}

int CFileLib::ReplaceFile(LPCSTR name, LPCVOID data, int size) {
  if (BadName(name) || BadData(data, size) || !Ready(true)) return 0;
  try {
    if (SearchEntry(name) < 0) Fail(4);
    const tagEntry old = m_entry;
    DWORD oldLast = LastBlockOf(old.firstBlock, old.size);
    CheckGrowth(size);
    // The new chain and the entry first: the old chain stays whole until
    // nothing points to it.
    CreateFileEntry(old.name, old.attribute, size, old.order);
    WriteDataToLib(static_cast<const BYTE*>(data));
    WriteEntry();
    AppendFreeBlock(old.firstBlock, oldLast);
    WriteFileLibHeader();
    return 1;
  } catch (...) {
    return Failed();
  }
}

int CFileLib::GetFileNum() const { return m_pFile ? m_header.fileCount : 0; }

int CFileLib::IsFileExist(LPCSTR name, int& exists) {
  if (BadName(name) || !Ready(false)) return 0;
  try {
    exists = SearchEntry(name) >= 0 ? 1 : 0;
    return 1;
  } catch (...) {
    return Failed();
  }
}

int CFileLib::RenameFile(LPCSTR oldName, LPCSTR newName) {
  if (BadName(oldName) || BadName(newName) || !Ready(true)) return 0;
  try {
    std::string stored = StoredName(newName);
    int other = SearchEntry(stored.c_str());
    if (SearchEntry(oldName) < 0) return 0;
    if (other == m_pCache->slot) return 1;  // its own name
    if (other >= 0) return 0;               // another member's name
    std::memset(m_entry.name, 0, sizeof m_entry.name);
    std::memcpy(m_entry.name, stored.data(), stored.size());
    WriteEntry();
    return 1;
  } catch (...) {
    return Failed();
  }
}

int CFileLib::GetAttrib(LPCSTR name, DWORD& attribute) {
  if (BadName(name) || !Ready(false)) return 0;
  try {
    if (SearchEntry(name) < 0) Fail(4);
    attribute = m_entry.attribute;
    return 1;
  } catch (...) {
    return Failed();
  }
}

int CFileLib::SetAttrib(LPCSTR name, DWORD attribute) {
  if (BadName(name) || !Ready(true)) return 0;
  try {
    if (SearchEntry(name) < 0) Fail(4);
    m_entry.attribute = attribute;
    WriteEntry();
    return 1;
  } catch (...) {
    return Failed();
  }
}

int CFileLib::GetFileSize(LPCSTR name, int& size) {
  if (BadName(name) || !Ready(false)) return 0;
  try {
    if (SearchEntry(name) < 0) Fail(4);
    CheckSize(m_entry.size);
    size = m_entry.size;
    return 1;
  } catch (...) {
    return Failed();
  }
}

int CFileLib::EnumAllFiles(FILELIBENUMPROC callback, int ascending) {
  if (!callback || !Ready(false)) return 0;
  std::vector<tagEntry> entries;
  try {
    if (m_header.fileCount == 0 || m_header.entryTable == 0) return 1;
    LoadTable();
    Cache& c = *m_pCache;
    // The table's slots bound the count before anything is allocated.
    entries.reserve(static_cast<size_t>(std::min<LONG>(m_header.fileCount, c.Slots())));
    for (int s = 0; s < c.Slots() && static_cast<LONG>(entries.size()) < m_header.fileCount; ++s) {
      if (Get32(c.At(s)) == 0) continue;
      entries.emplace_back();
      DecodeEntry(c.At(s), entries.back());
      CheckSize(entries.back().size);
    }
  } catch (...) {
    return Failed();
  }
  // Each entry once, by order number, ties in table order, whatever numbers
  // the table holds.
  std::stable_sort(entries.begin(), entries.end(), [ascending](const tagEntry& a, const tagEntry& b) {
    return ascending ? a.order < b.order : a.order > b.order;
  });
  for (const tagEntry& e : entries) {
    if (!callback(e.name, e.attribute, e.size)) break;
  }
  return 1;
}
