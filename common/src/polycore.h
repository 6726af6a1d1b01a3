#pragma once
// The logic the integer and the double polylines share, as templates over
// the point type (POINT or tagDPOINT) and the member type (CPolylineEx or
// CdPolylineEx).  The exported classes keep their own fields and hand them
// to these templates through PolylineAccess; nothing here is exported.
//
// Storage: a fixed global block, reached through the pointer GlobalLock
// gives and freed through GlobalHandle.  Every change that alters the count
// builds a new block of the exact size: the elements that stay are moved
// into it (points copied, members handing over their points), the new ones
// made from the source before anything of the old block changes, so that a
// source inside the block itself is read intact and a failure leaves the old
// block as it was.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "intwrap.h"
#include "pellax/dpoint.h"
#include "pellax/dpolyline.h"
#include "pellax/drect.h"
#include "pellax/lineseg.h"
#include "pellax/polyline.h"
#include "platform/contract.h"
#include "platform/gdi.h"
#include "platform/memory.h"
#include "platform/region.h"

namespace pellax {

// ---- Blocks --------------------------------------------------------------------

// Room for count elements in a new fixed block, not constructed; null for a
// count below 1, a size beyond the address range or a failed allocation.
template <class T>
T* AllocElements(long long count) {
  if (count < 1 || static_cast<unsigned long long>(count) > SIZE_MAX / sizeof(T)) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_FIXED, static_cast<SIZE_T>(count) * sizeof(T));
  if (!block) return nullptr;
  void* bytes = GlobalLock(block);
  if (!bytes) {
    GlobalFree(block);
    return nullptr;
  }
  return static_cast<T*>(bytes);
}

// Frees the block whose bytes start at p (nothing for null).
inline void FreeElements(const void* p) {
  if (p) GlobalFree(GlobalHandle(p));
}

// Elements of a block.  Take constructs *to from *from and leaves *from
// empty but constructed; it never fails.  Destroy ends an element.
template <class T>
struct Element {
  static void Take(T* to, T& from) { new (to) T(from); }
  static void Destroy(T*) {}
};

// ---- Points --------------------------------------------------------------------

inline POINT Convert(POINT p, POINT*) { return p; }
inline POINT Convert(tagDPOINT p, POINT*) { return POINT{RoundDouble(p.x), RoundDouble(p.y)}; }
inline tagDPOINT Convert(POINT p, tagDPOINT*) { return tagDPOINT{static_cast<double>(p.x), static_cast<double>(p.y)}; }
inline tagDPOINT Convert(tagDPOINT p, tagDPOINT*) { return p; }

// To the point type P from either point type.
template <class P, class S>
P To(const S& p) {
  return Convert(p, static_cast<P*>(nullptr));
}

inline bool Equal(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }
inline bool Equal(tagDPOINT a, tagDPOINT b) { return a.x == b.x && a.y == b.y; }

// What tells the two families apart.
template <class P>
struct PointRules;

template <>
struct PointRules<POINT> {
  using Segment = CLineSeg;
  using Rect = RECT;
  // The first and the last point coincide exactly.
  static bool SamePlace(POINT a, POINT b) { return Equal(a, b); }
  static POINT Offset(POINT p, POINT d) { return POINT{WrapAdd(p.x, d.x), WrapAdd(p.y, d.y)}; }
};

template <>
struct PointRules<tagDPOINT> {
  using Segment = CdLineSeg;
  using Rect = tagDRECT;
  static bool SamePlace(tagDPOINT a, tagDPOINT b) { return EqualPoint(a, b, 0.0001) != 0; }
  static tagDPOINT Offset(tagDPOINT p, tagDPOINT d) { return tagDPOINT{p.x + d.x, p.y + d.y}; }
};

// ---- Splicing ------------------------------------------------------------------

// Replaces `remove` elements at `at` by `add` elements, the k-th made in
// place by make(where, k), which constructs it and returns true, or
// constructs nothing and returns false.  The caller has checked 0 <= at <=
// count, 0 <= remove <= count - at and add >= 0.  0 with nothing changed when
// the new count is beyond int, the block cannot be had or an element cannot
// be made; else 1.
template <class T, class Make>
int Splice(int& count, T*& items, int at, int remove, int add, Make make) {
  const long long total = static_cast<long long>(count) - remove + add;
  if (total > INT_MAX) return 0;
  T* fresh = nullptr;
  if (total > 0 && !(fresh = AllocElements<T>(total))) return 0;
  for (int k = 0; k < add; ++k) {
    if (!make(fresh + at + k, k)) {
      while (k-- > 0) Element<T>::Destroy(fresh + at + k);
      FreeElements(fresh);
      return 0;
    }
  }
  for (int k = 0; k < at; ++k) Element<T>::Take(fresh + k, items[k]);
  for (int k = at + remove; k < count; ++k) Element<T>::Take(fresh + k - remove + add, items[k]);
  for (int k = 0; k < count; ++k) Element<T>::Destroy(items + k);
  FreeElements(items);
  items = fresh;
  count = static_cast<int>(total);
  return 1;
}

// Removes n elements from start (the caller has clamped both).  A smaller
// block is taken when one can be had; otherwise the elements close up in
// the block they are in.
template <class T>
void Remove(int& count, T*& items, int start, int n) {
  if (n < 1) return;
  if (Splice(count, items, start, n, 0, [](T*, int) { return false; })) return;
  for (int k = start; k < start + n; ++k) Element<T>::Destroy(items + k);
  for (int k = start + n; k < count; ++k) {
    Element<T>::Take(items + k - n, items[k]);
    Element<T>::Destroy(items + k);
  }
  count -= n;
}

// Overwrites n elements from start with elements made by make(where, k):
// all of them are made first in a block of their own, so a failure changes
// nothing and a source among the elements overwritten is read intact.
template <class T, class Make>
int Overwrite(T* items, int start, int n, Make make) {
  if (n < 1) return 1;
  T* made = AllocElements<T>(n);
  if (!made) return 0;
  for (int k = 0; k < n; ++k) {
    if (!make(made + k, k)) {
      while (k-- > 0) Element<T>::Destroy(made + k);
      FreeElements(made);
      return 0;
    }
  }
  for (int k = 0; k < n; ++k) {
    Element<T>::Destroy(items + start + k);
    Element<T>::Take(items + start + k, made[k]);
    Element<T>::Destroy(made + k);
  }
  FreeElements(made);
  return 1;
}

// The count of a range from start: min(count, size - start), 0 for a start
// outside 0 .. size - 1 or a count below 1.
inline int Clamp(int size, int start, int count) {
  if (start < 0 || start >= size || count < 1) return 0;
  return std::min(count, size - start);
}

// ---- One polyline ----------------------------------------------------------------

// The fields every polyline has, and what is done to them alike in the
// polylines on blocks and the plain ones.
template <class P>
struct PointRun {
  using Rules = PointRules<P>;

  PointRun(int& count, P*& points, int& closedFlag) : n(count), p(points), closed(closedFlag) {}

  template <class D>
  void Read(D* destination, int count, int start) const {
    if (!destination) return;
    const int c = Clamp(n, start, count);
    for (int k = 0; k < c; ++k) destination[k] = To<D>(p[start + k]);
  }

  void Offset(P delta) {
    for (int k = 0; k < n; ++k) p[k] = Rules::Offset(p[k], delta);
  }

  template <class S>
  bool Equals(const PointRun<S>& other) const {
    if ((closed != 0) != (other.closed != 0) || n != other.n) return false;
    for (int k = 0; k < n; ++k) {
      if (!Equal(p[k], other.p[k])) return false;
    }
    return true;
  }

  int& n;
  P*& p;
  int& closed;
};

template <class P>
class PolylineCore : public PointRun<P> {
 public:
  using Rules = PointRules<P>;
  using Rect = typename Rules::Rect;
  using PointRun<P>::n;
  using PointRun<P>::p;
  using PointRun<P>::closed;
  using PointRun<P>::Read;

  PolylineCore(int& count, P*& points, int& closedFlag) : PointRun<P>(count, points, closedFlag) {}

  // count points from the array, (0, 0) for a null one; none for count <= 0.
  template <class S>
  int Set(const S* source, int count, int closedFlag) {
    const int add = std::max(count, 0);
    if (!Splice(n, p, 0, n, add, [source](P* at, int k) {
          new (at) P(source ? To<P>(source[k]) : P{});
          return true;
        }))
      return 0;
    closed = closedFlag != 0;
    return 1;
  }

  // The points and closed flag of another polyline of either type (which
  // may be this one).
  template <class S>
  int Assign(const PolylineCore<S>& other) {
    return Set(other.p, other.n, other.closed);
  }

  template <class S>
  int Insert(const S* source, int count, int index) {
    if (index < 0 || index > n || count < 1) return 0;
    const P* old = p;
    const int oldCount = n;
    return Splice(n, p, index, 0, count, [=](P* at, int k) {
      // Without a source a place keeps what it held before the move; a
      // place beyond the old end held nothing and reads (0, 0).
      if (source)
        new (at) P(To<P>(source[k]));
      else
        new (at) P(index + k < oldCount ? old[index + k] : P{});
      return true;
    });
  }

  void Delete(int start, int count) { Remove(n, p, start, Clamp(n, start, count)); }

  template <class S>
  void Write(const S* source, int count, int start) {
    if (!source) return;
    Overwrite(p, start, Clamp(n, start, count), [source](P* at, int k) {
      new (at) P(To<P>(source[k]));
      return true;
    });
  }

  void RemoveAll() { Remove(n, p, 0, n); }

  P Get(int index) const { return index >= 0 && index < n ? p[index] : P{}; }

  template <class D>
  int ReadNew(D** destination, int count, int start) const {
    if (!destination) return 0;
    if (start < 0 || start >= n) return 1;
    const int m = Clamp(n, start, count);
    if (m < 1) {
      *destination = nullptr;
      return 1;
    }
    D* block = AllocElements<D>(m);
    if (!block) return 0;
    for (int k = 0; k < m; ++k) new (block + k) D(To<D>(p[start + k]));
    *destination = block;
    return 1;
  }

  int SegmentCount() const {
    if (n < 2) return 0;
    if (!closed) return n - 1;
    return Rules::SamePlace(p[0], p[n - 1]) ? n - 1 : n;
  }

  template <class D>
  void Segment(int index, D& first, D& second) const {
    if (index < 0 || index >= SegmentCount()) {
      first = D{};
      second = D{};
      return;
    }
    first = To<D>(p[index]);
    second = To<D>(p[(index + 1) % n]);
  }

  void Reverse() { std::reverse(p, p + n); }

  // Extends a frame by the points; false when there are none.
  bool Frame(Rect& r, bool started) const {
    for (int k = 0; k < n; ++k) {
      if (!started) {
        r = Rect{p[k].x, p[k].y, p[k].x, p[k].y};
        started = true;
        continue;
      }
      r.left = std::min(r.left, p[k].x);
      r.top = std::min(r.top, p[k].y);
      r.right = std::max(r.right, p[k].x);
      r.bottom = std::max(r.bottom, p[k].y);
    }
    return started;
  }

  Rect FrameRect() const {
    Rect r{};
    Frame(r, false);
    return r;
  }

  int InBorder(P point, double tolerance) const {
    const int m = SegmentCount();
    for (int i = 0; i < m; ++i) {
      if (typename Rules::Segment(p[i], p[(i + 1) % n]).IsNear(point, tolerance)) return i + 1;
    }
    return 0;
  }

  // The points as integers: the points themselves or rounded copies.
  std::vector<POINT> Rounded() const {
    std::vector<POINT> out(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) out[static_cast<std::size_t>(k)] = To<POINT>(p[k]);
    return out;
  }

  int Inside(P point, int fillMode) const;
  void Draw(CDC* dc) const;

  int TouchesRect(const CdRect& rc, int cornerTest, int fillMode) const {
    for (int k = 0; k < n; ++k) {
      if (rc.PtInRect(To<tagDPOINT>(p[k]))) return 1;
    }
    if (cornerTest && closed) {
      const tagDPOINT corners[4] = {rc.TopLeft(), rc.BottomLeft(), rc.BottomRight(), rc.TopRight()};
      for (const tagDPOINT& corner : corners) {
        if (Inside(To<P>(To<POINT>(corner)), fillMode)) return 1;
      }
    }
    const int m = SegmentCount();
    for (int i = 0; i < m; ++i) {
      if (IsLineIntersectRect(CdPoint(To<tagDPOINT>(p[i])), CdPoint(To<tagDPOINT>(p[(i + 1) % n])), rc)) return 1;
    }
    return 0;
  }

};

// ---- Plain polylines ------------------------------------------------------------

// The plain polylines: their points on a heap array of their own.
template <class P>
class PlainCore : public PointRun<P> {
 public:
  using PointRun<P>::n;
  using PointRun<P>::p;
  using PointRun<P>::closed;

  PlainCore(int& count, P*& points, int& closedFlag) : PointRun<P>(count, points, closedFlag) {}

  // A new array: the first `keep` points of the old one at 0, `count` made
  // ones at `at`, the rest of the old ones after them (from `from`).
  template <class Make>
  void Rebuild(int total, int keep, int at, int count, int from, Make make) {
    P* fresh = total > 0 ? new P[static_cast<std::size_t>(total)]() : nullptr;
    std::copy(p, p + keep, fresh);
    for (int k = 0; k < count; ++k) fresh[at + k] = make(k);
    std::copy(p + from, p + n, fresh + at + count);
    delete[] p;
    p = fresh;
    n = total;
  }

  template <class S>
  void Set(const S* source, int count, int closedFlag) {
    const int c = std::max(count, 0);
    Rebuild(c, 0, 0, c, n, [source](int k) { return source ? To<P>(source[k]) : P{}; });
    closed = closedFlag != 0;
  }

  void Resize(int count) {
    const int c = std::max(count, 0);
    const int keep = std::min(c, n);
    Rebuild(c, keep, keep, c - keep, n, [](int) { return P{}; });
  }

  P Get(int index) const {
    if (n < 1) return P{};
    return index >= 0 && index < n ? p[index] : p[0];
  }

  // Through a copy, so that a source inside the array is read intact.
  template <class S>
  void Write(const S* source, int count, int start) {
    if (!source) return;
    const int c = Clamp(n, start, count);
    std::vector<P> copy(static_cast<std::size_t>(c));
    for (int k = 0; k < c; ++k) copy[static_cast<std::size_t>(k)] = To<P>(source[k]);
    std::copy(copy.begin(), copy.end(), p + start);
  }

  void Delete(int start, int count) {
    const int c = Clamp(n, start, count);
    if (c > 0) Rebuild(n - c, start, start, 0, start + c, [](int) { return P{}; });
  }

  template <class S>
  void Insert(const S* source, int count, int index) {
    if (index < 0 || index > n || count < 1 || count > INT_MAX - n) return;
    Rebuild(n + count, index, index, count, index, [source](int k) { return source ? To<P>(source[k]) : P{}; });
  }

};

// ---- Access to the exported classes' fields -----------------------------------------

struct PolylineAccess {
  static PolylineCore<POINT> Of(const CPolylineEx& x) { return Fields<PolylineCore<POINT>>(x); }
  static PolylineCore<tagDPOINT> Of(const CdPolylineEx& x) { return Fields<PolylineCore<tagDPOINT>>(x); }
  static PlainCore<POINT> Of(const CPolyline& x) { return Fields<PlainCore<POINT>>(x); }
  static PlainCore<tagDPOINT> Of(const CdPolyline& x) { return Fields<PlainCore<tagDPOINT>>(x); }
  // A const polyline gives a core whose reading operations alone are used.
  template <class Core, class X>
  static Core Fields(const X& x) {
    auto& m = const_cast<X&>(x);
    return Core(m.m_nPointNum, m.m_pPoints, m.m_bClosed);
  }
  template <class Set>
  static auto& Count(Set& s) {
    return s.m_nPolyNum;
  }
  template <class Set>
  static auto& Members(Set& s) {
    return s.m_pPolys;
  }
  template <class Set>
  static auto& Spare(Set& s) {
    return s.m_spare;
  }
  // Hands the points of one polyline over to another, which was empty.
  template <class M>
  static void Hand(M& to, M& from) {
    std::swap(to.m_nPointNum, from.m_nPointNum);
    std::swap(to.m_pPoints, from.m_pPoints);
    std::swap(to.m_bClosed, from.m_bClosed);
  }
};

inline PolylineCore<POINT> LineOf(const CPolylineEx& x) { return PolylineAccess::Of(x); }
inline PolylineCore<tagDPOINT> LineOf(const CdPolylineEx& x) { return PolylineAccess::Of(x); }
inline PlainCore<POINT> PlainOf(const CPolyline& x) { return PolylineAccess::Of(x); }
inline PlainCore<tagDPOINT> PlainOf(const CdPolyline& x) { return PolylineAccess::Of(x); }

template <>
struct Element<CPolylineEx> {
  static void Take(CPolylineEx* to, CPolylineEx& from) { PolylineAccess::Hand(*new (to) CPolylineEx(), from); }
  static void Destroy(CPolylineEx* x) { x->~CPolylineEx(); }
};

template <>
struct Element<CdPolylineEx> {
  static void Take(CdPolylineEx* to, CdPolylineEx& from) { PolylineAccess::Hand(*new (to) CdPolylineEx(), from); }
  static void Destroy(CdPolylineEx* x) { x->~CdPolylineEx(); }
};

// A member made in place as a copy of a polyline of either type; false (and
// nothing constructed) when its points cannot be had.
template <class M, class S>
bool MakeCopy(M* at, const S& source) {
  M* member = new (at) M();
  if (PolylineAccess::Of(*member).Assign(PolylineAccess::Of(source))) return true;
  member->~M();
  return false;
}

template <class M>
using PointOf = typename std::remove_reference<decltype(*PolylineAccess::Of(std::declval<const M&>()).p)>::type;

// ---- Sets of polylines ------------------------------------------------------------

template <class M>
class PolySetCore {
 public:
  using P = PointOf<M>;
  using Rules = PointRules<P>;
  using Rect = typename Rules::Rect;

  PolySetCore(int& count, M*& members) : n(count), m(members) {}

  static PolylineCore<P> Line(const M& member) { return LineOf(member); }

  // count members, copies of the given ones (empty for a null array); none
  // for count <= 0.
  template <class S>
  int Set(const S* source, int count) {
    return Splice(n, m, 0, n, std::max(count, 0), [source](M* at, int k) {
      if (source) return MakeCopy(at, source[k]);
      new (at) M();
      return true;
    });
  }

  // Member i the next counts[i] points of the array.
  template <class S>
  int SetPoints(const S* points, const int* counts, int count) {
    const S* next = points;
    return Splice(n, m, 0, n, std::max(count, 0), [&next, counts](M* at, int k) {
      M* member = new (at) M();
      const int c = counts ? std::max(counts[k], 0) : 0;
      if (c > 0 && !Line(*member).Set(next, c, 0)) {
        member->~M();
        return false;
      }
      if (next) next += c;
      return true;
    });
  }

  template <class S>
  int Insert(const S* source, int count, int index) {
    if (index < 0 || index > n || count < 1) return 0;
    const M* old = m;
    const int oldCount = n;
    return Splice(n, m, index, 0, count, [=](M* at, int k) {
      if (source) return MakeCopy(at, source[k]);
      // Without a source a place holds what it held before the move: a copy
      // of the member that moved up, an empty member beyond the old end.
      if (index + k < oldCount) return MakeCopy(at, old[index + k]);
      new (at) M();
      return true;
    });
  }

  template <class S>
  int Replace(const S* source, int count, int index) {
    if (index < 0 || index >= n) return 0;
    return Splice(n, m, index, 1, std::max(count, 0), [source](M* at, int k) { return MakeCopy(at, source[k]); });
  }

  void Delete(int start, int count) { Remove(n, m, start, Clamp(n, start, count)); }
  void RemoveAll() { Remove(n, m, 0, n); }

  template <class S>
  void Write(const S* source, int count, int start) {
    if (!source) return;
    Overwrite(m, start, Clamp(n, start, count), [source](M* at, int k) { return MakeCopy(at, source[k]); });
  }

  // Copies into the caller's members: each one as its assignment does.
  template <class D>
  void Read(D* destination, int count, int start) const {
    if (!destination) return;
    const int c = Clamp(n, start, count);
    for (int k = 0; k < c; ++k) PolylineAccess::Of(destination[k]).Assign(Line(m[start + k]));
  }

  template <class D>
  int ReadNew(D** destination, int count, int start) const {
    if (!destination) return 0;
    if (start < 0 || start >= n) return 1;
    int made = 0;
    D* block = nullptr;
    const int c = Clamp(n, start, count);
    if (!Splice(made, block, 0, 0, c, [this, start](D* at, int k) { return MakeCopy(at, m[start + k]); })) return 0;
    *destination = block;
    return 1;
  }

  long long PartialPoints(int start, int count) const {
    const int c = Clamp(n, start, count);
    long long sum = 0;
    for (int k = 0; k < c; ++k) sum += Line(m[start + k]).n;
    return sum;
  }

  static int Saturated(long long v) { return v > INT_MAX ? INT_MAX : static_cast<int>(v); }

  template <class D>
  void ReadPoints(D* points, int* counts, int count, int start) const {
    if (points && counts) Fill(points, counts, Clamp(n, start, count), start);
  }

  // c members' counts and points from start; points may be null when they
  // have none.
  template <class D>
  void Fill(D* points, int* counts, int c, int start) const {
    for (int k = 0; k < c; ++k) {
      const PolylineCore<P> line = Line(m[start + k]);
      counts[k] = line.n;
      line.Read(points, line.n, 0);
      points += line.n;
    }
  }

  template <class D>
  int ReadPointsNew(D** points, int** counts, int count, int start) const {
    if (!points || !counts) return 0;
    if (start < 0 || start >= n) return 1;
    const int c = Clamp(n, start, count);
    const long long total = PartialPoints(start, c);
    if (total > INT_MAX) return 0;
    *points = nullptr;
    *counts = nullptr;
    if (c < 1) return 1;
    D* pointBlock = total > 0 ? AllocElements<D>(total) : nullptr;
    int* countBlock = AllocElements<int>(c);
    if ((total > 0 && !pointBlock) || !countBlock) {
      FreeElements(pointBlock);
      FreeElements(countBlock);
      return 0;
    }
    Fill(pointBlock, countBlock, c, start);
    *points = pointBlock;
    *counts = countBlock;
    return 1;
  }

  Rect FrameRect() const {
    Rect r{};
    bool started = false;
    for (int k = 0; k < n; ++k) started = Line(m[k]).Frame(r, started);
    return r;
  }

  int InBorder(P point, double tolerance, int* member, int* segment) const {
    for (int k = 0; k < n; ++k) {
      if (const int hit = Line(m[k]).InBorder(point, tolerance)) {
        if (member) *member = k;
        if (segment) *segment = hit - 1;
        return 1;
      }
    }
    return 0;
  }

  int Inside(P point, int fillMode) const {
    int inside = 0;
    for (int k = 0; k < n; ++k) inside += Line(m[k]).Inside(point, fillMode) != 0;
    return inside % 2;
  }

  int TouchesRect(const CdRect& rc) const {
    for (int k = 0; k < n; ++k) {
      if (Line(m[k]).TouchesRect(rc, 1, ALTERNATE)) return 1;
    }
    return 0;
  }

  template <class F>
  void ForEach(F f) const {
    for (int k = 0; k < n; ++k) f(Line(m[k]));
  }

  // A reference to the member, or the spare emptied.
  template <class Owner>
  static M& MemberOrSpare(Owner& owner, int index) {
    PolySetCore set(PolylineAccess::Count(owner), PolylineAccess::Members(owner));
    if (index >= 0 && index < set.n) return set.m[index];
    M& spare = PolylineAccess::Spare(owner);
    PolylineCore<P> line = Line(spare);
    line.RemoveAll();
    line.closed = 0;
    return spare;
  }

  template <class T>
  bool Equals(const PolySetCore<T>& other) const {
    if (n != other.n) return false;
    for (int k = 0; k < n; ++k) {
      if (!Line(m[k]).Equals(other.Line(other.m[k]))) return false;
    }
    return true;
  }

  int& n;
  M*& m;
};

template <class Owner>
auto SetOf(const Owner& x) {
  auto& s = const_cast<Owner&>(x);
  using M = typename std::remove_pointer<typename std::remove_reference<decltype(PolylineAccess::Members(s))>::type>::type;
  return PolySetCore<M>(PolylineAccess::Count(s), PolylineAccess::Members(s));
}

// Destroys the members of a block handed out and frees it.
template <class M>
void ReleaseMembers(M* members, int count) {
  if (!members) return;
  const HGLOBAL block = GlobalHandle(members);
  PLATFORM_ASSERT(block && GlobalSize(block) == static_cast<SIZE_T>(count) * sizeof(M));
  if (!block) return;
  const int held = static_cast<int>(GlobalSize(block) / sizeof(M));
  for (int k = 0; k < held; ++k) members[k].~M();
  GlobalFree(block);
}

// ---- Regions and drawing -------------------------------------------------------------

// The platform's polygon region of the rounded points, tested at the rounded
// point and deleted.
template <class P>
int PolylineCore<P>::Inside(P point, int fillMode) const {
  if (!closed || n < 3) return 0;
  const std::vector<POINT> corners = Rounded();
  HRGN region = CreatePolygonRgn(corners.data(), n, fillMode);
  if (!region) return 0;
  const POINT at = To<POINT>(point);
  const int inside = PtInRegion(region, at.x, at.y) != 0;
  DeleteObject(region);
  return inside;
}

// The polyline through the rounded points; a closed one of more than 2
// points gets its closing edge from a move to the last point, the current
// position being restored afterwards.
template <class P>
void PolylineCore<P>::Draw(CDC* dc) const {
  const HDC hdc = dc ? dc->GetSafeHdc() : nullptr;
  if (!hdc || n < 2) return;
  const std::vector<POINT> corners = Rounded();
  Polyline(hdc, corners.data(), n);
  if (closed && n > 2) {
    POINT before{};
    MoveToEx(hdc, corners.back().x, corners.back().y, &before);
    LineTo(hdc, corners.front().x, corners.front().y);
    MoveToEx(hdc, before.x, before.y, nullptr);
  }
}

}  // namespace pellax
