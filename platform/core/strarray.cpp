// The framework's array of strings.
#include "platform/strarray.h"

#include "platform/file.h"

CStringArray::~CStringArray() = default;

// An index outside 0 to GetSize() - 1 gets a reference to a static empty string, which lives as
// long as the program, so callers may keep it.
const std::string& CStringArray::GetAt(int index) const {
  static const std::string kEmpty;
  if (index < 0 || index >= GetSize()) return kEmpty;
  return m_items[static_cast<size_t>(index)];
}

void CStringArray::SetAt(int index, const std::string& text) {
  // An out-of-range index is ignored; the array never grows here.
  if (index < 0 || index >= GetSize()) return;
  m_items[static_cast<size_t>(index)] = text;
}

int CStringArray::Add(const std::string& text) {
  m_items.push_back(text);
  // The new string is last, so its index is the new size minus one: adding to an empty array
  // returns 0.
  return GetSize() - 1;
}

void CStringArray::InsertAt(int index, const std::string& text, int count) {
  if (count <= 0) return;
  // The index is clamped into 0 to GetSize(): index 10 on three strings appends count copies at
  // the end.
  if (index < 0) index = 0;
  if (index > GetSize()) index = GetSize();
  m_items.insert(m_items.begin() + index, static_cast<size_t>(count), text);
}

void CStringArray::RemoveAt(int index, int count) {
  if (index < 0 || count <= 0 || index >= GetSize()) return;
  // Comparing count with the room left, rather than adding index + count, keeps huge counts from
  // overflowing: five strings, index 3, count 10 gives end 5 and removes two.
  int end = count > GetSize() - index ? GetSize() : index + count;
  m_items.erase(m_items.begin() + index, m_items.begin() + end);
}

void CStringArray::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD>(m_items.size()));
    for (const std::string& s : m_items) ar.WriteString(s);
    return;
  }
  // The count comes from outside: grow with the strings actually read, so
  // that a false count ends at the end of the data, not in a huge allocation.
  DWORD count = ar.ReadCount();
  std::vector<std::string> items;
  for (DWORD i = 0; i < count; ++i) items.push_back(ar.ReadString());
  // The strings replace the old contents only after all were read; if reading throws, m_items is
  // left as it was.
  m_items.swap(items);
}

// ---- CStringList ---------------------------------------------------------------------

struct CStringList::Node {
  std::string text;
  Node* prev;
  Node* next;
};

namespace {

const std::string& NoString() {
  // Allocated and never freed, so the reference stays valid even while statics are being
  // destroyed.
  static const std::string* empty = new std::string();
  return *empty;
}

}  // namespace

// A POSITION is the node pointer itself; a null position means no node, such as past the tail.
#define NODE_OF(pos) reinterpret_cast<Node*>(pos)
#define POSITION_OF(node) reinterpret_cast<POSITION>(node)

CStringList::CStringList(const CStringList& other) { *this = other; }

CStringList& CStringList::operator=(const CStringList& other) {
  // Without this check, RemoveAll would delete the very nodes the loop then copies from.
  if (this == &other) return *this;
  RemoveAll();
  for (Node* n = other.m_pHead; n != nullptr; n = n->next) AddTail(n->text);
  return *this;
}

CStringList::~CStringList() { RemoveAll(); }

POSITION CStringList::AddHead(const std::string& text) {
  // When the list is empty the new node becomes the tail as well as the head.
  Node* n = new Node{text, nullptr, m_pHead};
  (m_pHead ? m_pHead->prev : m_pTail) = n;
  m_pHead = n;
  ++m_nCount;
  return POSITION_OF(n);
}

POSITION CStringList::AddTail(const std::string& text) {
  Node* n = new Node{text, m_pTail, nullptr};
  (m_pTail ? m_pTail->next : m_pHead) = n;
  m_pTail = n;
  ++m_nCount;
  return POSITION_OF(n);
}

const std::string& CStringList::GetHead() const { return m_pHead ? m_pHead->text : NoString(); }
const std::string& CStringList::GetTail() const { return m_pTail ? m_pTail->text : NoString(); }

std::string CStringList::RemoveHead() {
  if (m_pHead == nullptr) return std::string();
  // The text is copied before RemoveAt deletes the node it lives in.
  std::string text = m_pHead->text;
  RemoveAt(POSITION_OF(m_pHead));
  return text;
}

std::string CStringList::RemoveTail() {
  if (m_pTail == nullptr) return std::string();
  std::string text = m_pTail->text;
  RemoveAt(POSITION_OF(m_pTail));
  return text;
}

void CStringList::RemoveAll() {
  while (m_pHead != nullptr) {
    Node* next = m_pHead->next;
    delete m_pHead;
    m_pHead = next;
  }
  m_pTail = nullptr;
  m_nCount = 0;
}

POSITION CStringList::GetHeadPosition() const { return POSITION_OF(m_pHead); }
POSITION CStringList::GetTailPosition() const { return POSITION_OF(m_pTail); }

const std::string& CStringList::GetNext(POSITION& pos) const {
  // Returns the node's text and moves pos on; after the tail pos becomes null, which ends a loop
  // over the list.
  Node* n = NODE_OF(pos);
  if (n == nullptr) return NoString();
  pos = POSITION_OF(n->next);
  return n->text;
}

const std::string& CStringList::GetPrev(POSITION& pos) const {
  Node* n = NODE_OF(pos);
  if (n == nullptr) return NoString();
  pos = POSITION_OF(n->prev);
  return n->text;
}

const std::string& CStringList::GetAt(POSITION pos) const { return pos ? NODE_OF(pos)->text : NoString(); }

void CStringList::SetAt(POSITION pos, const std::string& text) {
  if (pos != nullptr) NODE_OF(pos)->text = text;
}

void CStringList::RemoveAt(POSITION pos) {
  // The position must name a node of this list; it is dangling once this returns.
  Node* n = NODE_OF(pos);
  if (n == nullptr) return;
  (n->prev ? n->prev->next : m_pHead) = n->next;
  (n->next ? n->next->prev : m_pTail) = n->prev;
  delete n;
  --m_nCount;
}

POSITION CStringList::Find(const std::string& text, POSITION after) const {
  // The search starts just after `after`, or at the head when it is null, and returns the first
  // match.
  for (Node* n = after ? NODE_OF(after)->next : m_pHead; n != nullptr; n = n->next)
    if (n->text == text) return POSITION_OF(n);
  return nullptr;
}

#undef NODE_OF
#undef POSITION_OF
