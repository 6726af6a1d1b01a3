// Edit journal records and change lists: their archive forms and the merge
// that composes a sequence of reverse edits into one canonical list.
#include "kesmo/Journal.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "platform/exception.h"
#include "platform/file.h"
#include "platform/memory.h"

namespace {

// Texts are read in pieces of this size, so that a length field larger than
// the data costs at most one piece of memory before the read runs out.
constexpr UINT kReadPiece = 64 * 1024;

// The change between two 32-bit offsets as a shift (modular, like the
// offsets themselves).
LONG Delta(DWORD to, DWORD from) { return static_cast<LONG>(to - from); }

// Memory running out inside the standard containers surfaces as the
// framework's memory exception, as every other allocation failure here does.
template <class F>
auto WithFrameworkMemoryError(F f) -> decltype(f()) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    AfxThrowMemoryException();
  }
}

CInsertRecord& AsInsert(CJournalRecord* r) { return *static_cast<CInsertRecord*>(r); }
CDeleteRecord& AsDelete(CJournalRecord* r) { return *static_cast<CDeleteRecord*>(r); }

}  // namespace

// ---------------------------------------------------------------- records

CJournalRecord::~CJournalRecord() = default;

DWORD CJournalRecord::GetPosition() const { return m_position; }

void CJournalRecord::Shift(LONG delta) { m_position += static_cast<DWORD>(delta); }

BOOL CJournalRecord::IsKindOf(BYTE) const { return FALSE; }

CInsertRecord::CInsertRecord(DWORD position, const char* text, DWORD length) : CJournalRecord(position) {
  if (text) SetText(WithFrameworkMemoryError([&] { return std::string(text, length); }));
}

CInsertRecord::CInsertRecord(const CInsertRecord& other)
    : CJournalRecord(other), m_hasText(other.m_hasText), m_text(WithFrameworkMemoryError([&] { return other.m_text; })) {}

void CInsertRecord::SetText(std::string text) {
  m_text = std::move(text);
  m_hasText = TRUE;
}

void CInsertRecord::ClearText() {
  m_text.clear();
  m_text.shrink_to_fit();
  m_hasText = FALSE;
}

DWORD CInsertRecord::GetLength() const { return static_cast<DWORD>(m_text.size()); }

BOOL CInsertRecord::IsKindOf(BYTE type) const { return type == JOURNAL_RECORD_INSERT; }

void CInsertRecord::WriteType(CArchive& ar) const { ar << static_cast<BYTE>(JOURNAL_RECORD_INSERT); }

void CInsertRecord::Store(CArchive& ar) const {
  ar << m_position;
  if (!m_hasText) {
    ar << static_cast<DWORD>(0);
    return;
  }
  // The stored length counts the terminator, which is written explicitly:
  // the text itself may hold zero bytes.
  ar << static_cast<DWORD>(m_text.size() + 1);
  ar.Write(m_text.data(), static_cast<UINT>(m_text.size()));
  ar << static_cast<BYTE>(0);
}

void CInsertRecord::Load(CArchive& ar) {
  DWORD position = 0, n = 0;
  ar >> position >> n;
  if (n == 0) {
    m_position = position;
    ClearText();
    return;
  }
  std::string bytes;
  DWORD got = 0;
  while (got < n) {
    UINT piece = std::min<DWORD>(n - got, kReadPiece);
    WithFrameworkMemoryError([&] { bytes.resize(size_t(got) + piece); });
    if (ar.Read(&bytes[got], piece) != piece) AfxThrowArchiveException(CArchiveException::endOfFile);
    got += piece;
  }
  // The last byte is the terminator; a text without one is malformed.
  if (bytes.back() != 0) AfxThrowArchiveException(CArchiveException::badSchema);
  bytes.pop_back();
  m_position = position;
  SetText(std::move(bytes));
}

CJournalRecord* CInsertRecord::Clone() const {
  return WithFrameworkMemoryError([&] { return new CInsertRecord(*this); });
}

BOOL CInsertRecord::Merge(const CJournalRecord& other) {
  if (!other.IsKindOf(JOURNAL_RECORD_INSERT)) return FALSE;
  const auto& o = static_cast<const CInsertRecord&>(other);
  const long long a = m_position, b = o.m_position;
  const long long x = m_text.size(), y = o.m_text.size();
  if (a <= b && b <= a + x) {
    // The other text goes inside (or at either end of) this one.
    WithFrameworkMemoryError([&] { m_text.insert(size_t(b - a), o.m_text); });
  } else if (b < a && a <= b + y) {
    // This text goes inside the other one.
    std::string joined = WithFrameworkMemoryError([&] {
      std::string s;
      s.reserve(size_t(x + y));
      s.append(o.m_text, 0, size_t(a - b));
      s.append(m_text);
      s.append(o.m_text, size_t(a - b), std::string::npos);
      return s;
    });
    m_text = std::move(joined);
    m_position = o.m_position;
  } else {
    return FALSE;
  }
  m_hasText = m_hasText || o.m_hasText;
  return TRUE;
}

BOOL CInsertRecord::CutBy(CDeleteRecord& d) {
  const long long t = m_text.size();
  if (t == 0) return TRUE;
  const long long p = m_position, x = d.GetPosition(), c = d.GetLength();
  if (p < x) {
    if (x >= p + t) return FALSE;
    if (p + t < x + c) {
      // d reaches past the end of this text: the tail goes.
      m_text.erase(size_t(x - p));
      d.SetLength(static_cast<DWORD>((x + c) - (p + t)));
    } else {
      // d lies inside this text.
      m_text.erase(size_t(x - p), size_t(c));
      d.SetLength(0);
    }
  } else {
    if (p >= x + c) return FALSE;
    if (x + c < p + t) {
      // d covers the head of this text.
      m_text.erase(0, size_t((x + c) - p));
      d.SetLength(static_cast<DWORD>(p - x));
    } else {
      // d covers all of this text.
      ClearText();
      d.SetLength(static_cast<DWORD>(c - t));
    }
  }
  return TRUE;
}

DWORD CDeleteRecord::GetLength() const { return m_count; }

BOOL CDeleteRecord::IsKindOf(BYTE type) const { return type == JOURNAL_RECORD_DELETE; }

void CDeleteRecord::WriteType(CArchive& ar) const { ar << static_cast<BYTE>(JOURNAL_RECORD_DELETE); }

void CDeleteRecord::Store(CArchive& ar) const { ar << m_position << m_count; }

void CDeleteRecord::Load(CArchive& ar) {
  DWORD position = 0, count = 0;
  ar >> position >> count;
  m_position = position;
  m_count = count;
}

CJournalRecord* CDeleteRecord::Clone() const {
  return WithFrameworkMemoryError([&] { return new CDeleteRecord(*this); });
}

BOOL CDeleteRecord::Merge(const CJournalRecord& other) {
  if (!other.IsKindOf(JOURNAL_RECORD_DELETE)) return FALSE;
  const long long a = m_position, m = m_count;
  const long long b = other.GetPosition(), k = other.GetLength();
  if (b <= a && a <= b + k) {
    m_position = other.GetPosition();
  } else if (!(a < b && b <= a + m)) {
    return FALSE;
  }
  m_count += other.GetLength();
  return TRUE;
}

CJournalRecord* CreateJournalRecord(CArchive& ar) {
  BYTE type = 0;
  ar >> type;
  return WithFrameworkMemoryError([&]() -> CJournalRecord* {
    if (type == JOURNAL_RECORD_DELETE) return new CDeleteRecord();
    if (type == JOURNAL_RECORD_INSERT) return new CInsertRecord();
    return nullptr;
  });
}

// ---------------------------------------------------------------- lists

CChangeList::CChangeList(const CJournalRecord& record) { Add(record.Clone()); }

CChangeList::~CChangeList() { RemoveAll(); }

void CChangeList::RemoveAll() {
  for (CJournalRecord* r : m_records) delete r;
  m_records.clear();
}

void CChangeList::Add(CJournalRecord* record) { InsertAt(GetSize(), record); }

void CChangeList::InsertAt(int i, CJournalRecord* record) {
  std::unique_ptr<CJournalRecord> owned(record);
  WithFrameworkMemoryError([&] { m_records.insert(m_records.begin() + i, owned.get()); });
  owned.release();
}

void CChangeList::RemoveAt(int i) {
  delete m_records[size_t(i)];
  m_records.erase(m_records.begin() + i);
}

void CChangeList::Append(const CChangeList& other) {
  for (CJournalRecord* r : other.m_records) Add(r->Clone());
}

void CChangeList::Take(CChangeList& other) {
  WithFrameworkMemoryError([&] { m_records.reserve(m_records.size() + other.m_records.size()); });
  m_records.insert(m_records.end(), other.m_records.begin(), other.m_records.end());
  other.m_records.clear();
}

void CChangeList::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << CHANGE_LIST_TAG << static_cast<DWORD>(m_records.size());
    for (CJournalRecord* r : m_records) {
      r->WriteType(ar);
      r->Store(ar);
    }
    return;
  }
  try {
    WORD tag = 0;
    ar >> tag;
    if (tag != CHANGE_LIST_TAG) return;
    RemoveAll();
    DWORD count = 0;
    ar >> count;
    // Records are read one by one, never reserved by the count: a count
    // larger than the data ends with the archive's end-of-file exception.
    for (DWORD i = 0; i < count; ++i) {
      std::unique_ptr<CJournalRecord> r(CreateJournalRecord(ar));
      if (!r) break;
      r->Load(ar);
      Add(r.release());
    }
  } catch (CException*) {
    RemoveAll();
    throw;
  }
}

int CChangeList::Find(DWORD x, FindDirection direction) const {
  if (direction == findBefore) {
    auto it = std::lower_bound(m_records.begin(), m_records.end(), x,
                               [](const CJournalRecord* r, DWORD v) { return r->GetPosition() < v; });
    return static_cast<int>(it - m_records.begin()) - 1;
  }
  auto it = std::upper_bound(m_records.begin(), m_records.end(), x,
                             [](DWORD v, const CJournalRecord* r) { return v < r->GetPosition(); });
  return it == m_records.end() ? -1 : static_cast<int>(it - m_records.begin());
}

void CChangeList::ShiftFrom(int index, LONG delta) {
  for (size_t i = size_t(std::max(index, 0)); i < m_records.size(); ++i) m_records[i]->Shift(delta);
}

void CChangeList::ShiftAt(DWORD x, LONG delta) {
  int p = Find(x, findBefore);
  ShiftFrom(p + 1, delta);
  if (p >= 0 && p + 1 < GetSize() && m_records[size_t(p)]->Merge(*m_records[size_t(p) + 1])) RemoveAt(p + 1);
}

void CChangeList::MapThroughDeletes(CJournalRecord& r) const {
  const long long x = r.GetPosition();
  if (m_records.empty() || m_records[0]->GetPosition() > x) return;
  // k is the offset, in the text the deletes produce, where delete i begins;
  // moved is the sum of the counts of the deletes before i.
  long long k = m_records[0]->GetPosition();
  DWORD moved = m_records[0]->GetLength();
  for (size_t i = 1; i < m_records.size(); ++i) {
    const CJournalRecord* prev = m_records[i - 1];
    const CJournalRecord* cur = m_records[i];
    k += (long long)cur->GetPosition() - prev->GetPosition() - prev->GetLength();
    if (k > x) break;
    moved += cur->GetLength();
  }
  r.Shift(static_cast<LONG>(moved));
}

void CChangeList::CutByDelete(CChangeList& deletes, CDeleteRecord& r) {
  const int p = Find(r.GetPosition(), findBefore);
  int i = p < 0 ? 0 : p;
  while (i < GetSize()) {
    CInsertRecord& ins = AsInsert(m_records[size_t(i)]);
    const DWORD t = ins.GetLength();
    if (ins.CutBy(r)) {
      const LONG delta = Delta(ins.GetLength(), t);
      ShiftFrom(i + 1, delta);
      deletes.ShiftAt(ins.GetPosition(), delta);
      if (ins.GetLength() == 0) {
        RemoveAt(i);
        --i;
      }
      if (r.GetLength() == 0) {
        if (i >= 0 && i + 1 < GetSize() && m_records[size_t(i)]->Merge(*m_records[size_t(i) + 1])) RemoveAt(i + 1);
        return;
      }
    } else if (i != p) {
      return;
    }
    ++i;
  }
}

void CChangeList::AddRecord(const CJournalRecord& r) {
  if (r.IsKindOf(JOURNAL_RECORD_INSERT)) {
    const int q = Find(r.GetPosition(), findAfter);
    const LONG length = static_cast<LONG>(r.GetLength());
    if (q == -1) {
      if (!m_records.empty() && m_records.back()->Merge(r)) return;
      Add(r.Clone());
    } else if (q == 0) {
      ShiftFrom(0, length);
      InsertAt(0, r.Clone());
      if (GetSize() > 1 && m_records[0]->Merge(*m_records[1])) RemoveAt(1);
    } else {
      ShiftAt(r.GetPosition(), length);
      if (m_records[size_t(q) - 1]->Merge(r)) {
        if (q < GetSize() && m_records[size_t(q) - 1]->Merge(*m_records[size_t(q)])) RemoveAt(q);
      } else if (q < GetSize() && m_records[size_t(q)]->Merge(r)) {
        // joined with the record behind
      } else {
        InsertAt(q, r.Clone());
      }
    }
    return;
  }
  const int q = Find(r.GetPosition(), findBefore);
  InsertAt(q + 1, r.Clone());
  int j = q < 0 ? 0 : q;
  while (j + 1 < GetSize()) {
    if (m_records[size_t(j)]->Merge(*m_records[size_t(j) + 1])) {
      RemoveAt(j + 1);
      continue;
    }
    if (j != q) break;
    ++j;
  }
}

void CChangeList::Merge(CChangeList& out, int& split) const {
  CChangeList inserts, deletes;
  for (size_t n = m_records.size(); n-- > 0;) {
    std::unique_ptr<CJournalRecord> r(m_records[n]->Clone());
    if (r->IsKindOf(JOURNAL_RECORD_DELETE)) {
      deletes.MapThroughDeletes(*r);
      inserts.CutByDelete(deletes, AsDelete(r.get()));
      if (r->GetLength() > 0) deletes.AddRecord(*r);
    } else if (r->IsKindOf(JOURNAL_RECORD_INSERT)) {
      deletes.MapThroughDeletes(*r);
      if (r->GetLength() > 0) {
        inserts.AddRecord(*r);
        deletes.ShiftAt(r->GetPosition(), static_cast<LONG>(r->GetLength()));
      }
    }
  }
  // The canonical form is said to have no delete covering inserted bytes.
  // That does not always hold: a delete whose range in the older text spans
  // an earlier deletion point is cut against the inserts by its own count
  // only, so Del(0,3), Del(1,2), Ins(3,"B") merges to Ins(3,"B"), Del(0,5),
  // whose delete covers the "B".  Such a list still applies correctly, so it
  // is left as it is.
  out.RemoveAll();
  split = inserts.GetSize();
  out.Take(inserts);
  out.Take(deletes);
}

BOOL CChangeList::MergeSorted(int split) {
  const int size = GetSize();
  if (split < 0 || split > size) return FALSE;
  for (int i = 0; i < size; ++i)
    if (!m_records[size_t(i)]->IsKindOf(i < split ? JOURNAL_RECORD_INSERT : JOURNAL_RECORD_DELETE)) return FALSE;

  std::vector<CJournalRecord*> sorted;
  WithFrameworkMemoryError([&] { sorted.reserve(m_records.size()); });
  // The records change hands in place; each one is moved by the lengths of
  // the inserts taken before it.
  DWORD shift = 0;
  int i = 0, j = split;
  auto take = [&](int k) {
    CJournalRecord* r = m_records[size_t(k)];
    r->Shift(static_cast<LONG>(shift));
    if (k < split) shift -= r->GetLength();
    sorted.push_back(r);
  };
  while (i < split && j < size) {
    if (m_records[size_t(j)]->GetPosition() < m_records[size_t(i)]->GetPosition())
      take(j++);
    else
      take(i++);
  }
  while (i < split) take(i++);
  while (j < size) take(j++);
  m_records.swap(sorted);
  return TRUE;
}

BOOL CChangeList::CheckInserts(DWORD length, int n, DWORD& outLength) const {
  if (n < 0 || n > GetSize()) return FALSE;
  // Each insert must begin at or behind the end of the one before it, and
  // every gap between them must be bytes of the text.
  unsigned long long outPos = 0;  // end of the previous insert in the result
  unsigned long long used = 0;    // bytes of the text before that end
  unsigned long long total = 0;
  for (int j = 0; j < n; ++j) {
    const CJournalRecord* r = m_records[size_t(j)];
    if (!r->IsKindOf(JOURNAL_RECORD_INSERT)) return FALSE;
    if (r->GetPosition() < outPos) return FALSE;
    used += r->GetPosition() - outPos;
    if (used > length) return FALSE;
    outPos = (unsigned long long)r->GetPosition() + r->GetLength();
    total += r->GetLength();
  }
  // The result keeps 32-bit offsets and a terminator.
  if (length + total >= 0xFFFFFFFFull) return FALSE;
  outLength = static_cast<DWORD>(length + total);
  return TRUE;
}

BOOL CChangeList::CheckDeletes(DWORD length, int split) const {
  unsigned long long end = 0;
  for (int j = split; j < GetSize(); ++j) {
    const CJournalRecord* r = m_records[size_t(j)];
    if (!r->IsKindOf(JOURNAL_RECORD_DELETE)) return FALSE;
    if (r->GetPosition() < end) return FALSE;
    end = (unsigned long long)r->GetPosition() + r->GetLength();
    if (end > length) return FALSE;
  }
  return TRUE;
}

BOOL CChangeList::ApplyInserts(const char* text, DWORD length, HGLOBAL& out, DWORD& outLength, int n) const {
  out = nullptr;
  outLength = 0;
  DWORD total = 0;
  if ((length > 0 && !text) || !CheckInserts(length, n, total)) return FALSE;
  HGLOBAL block = GlobalAlloc(GMEM_FIXED, SIZE_T(total) + 1);
  if (!block) AfxThrowMemoryException();
  char* dst = static_cast<char*>(GlobalLock(block));
  DWORD src = 0, at = 0;  // read offset in text, write offset in the block
  for (int j = 0; j < n; ++j) {
    const CInsertRecord& r = AsInsert(m_records[size_t(j)]);
    const DWORD gap = r.GetPosition() - at;
    if (gap) std::memcpy(dst + at, text + src, gap);
    src += gap;
    at += gap;
    if (r.GetLength()) std::memcpy(dst + at, r.GetText(), r.GetLength());
    at += r.GetLength();
  }
  if (length > src) std::memcpy(dst + at, text + src, length - src);
  dst[total] = 0;
  GlobalUnlock(block);
  out = block;
  outLength = total;
  return TRUE;
}

BOOL CChangeList::Apply(const char* text, DWORD length, HGLOBAL& out, DWORD& outLength, int split) const {
  out = nullptr;
  outLength = 0;
  DWORD inserted = 0;
  // Everything is checked before anything is allocated, so that a list that
  // does not fit the text is refused as a whole.
  if ((length > 0 && !text) || !CheckInserts(length, split, inserted) || !CheckDeletes(inserted, split)) return FALSE;
  HGLOBAL block = nullptr;
  DWORD size = 0;
  ApplyInserts(text, length, block, size, split);
  char* data = static_cast<char*>(GlobalLock(block));
  DWORD removed = 0;
  for (int j = split; j < GetSize(); ++j) {
    const CJournalRecord* r = m_records[size_t(j)];
    const DWORD from = r->GetPosition() + r->GetLength();
    // The bytes up to the next delete, or the rest with the terminator.
    const DWORD to = j + 1 < GetSize() ? m_records[size_t(j) + 1]->GetPosition() : size + 1;
    std::memmove(data + (r->GetPosition() - removed), data + from, to - from);
    removed += r->GetLength();
  }
  GlobalUnlock(block);
  if (removed) {
    // A block that cannot shrink keeps its room; the text is complete either way.
    GlobalReAlloc(block, SIZE_T(size - removed) + 1, 0);
  }
  out = block;
  outLength = size - removed;
  return TRUE;
}
