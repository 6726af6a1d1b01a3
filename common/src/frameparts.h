#pragma once
// What the double and the integer frames share: the corner a corner number
// names, and the power of a value with Compose and Invert.
#include <climits>

namespace pellax {

// n mod 4 with the sign of n, brought into 0..3: 0 the origin, 1 origin + u,
// 2 origin + u + v, 3 origin + v (so -1 names the same corner as 3).
inline int CornerIndex(int n) {
  int r = n % 4;
  return r < 0 ? r + 4 : r;
}

// The n-th power of x in place: the identity for 0; for n < 0 the inverse
// (x as it is when it has none) raised to |n|.  |n| is taken unsigned, so
// INT_MIN has its magnitude 2^31, and the power is built by squaring, so that
// no n needs more than 62 compositions.  Powers of one value commute, so the
// grouping does not change the result beyond rounding.
template <typename T>
void RaiseToPower(T& x, int n) {
  if (n == 0) {
    x.SetIdentity();
    return;
  }
  unsigned m = static_cast<unsigned>(n);
  if (n < 0) {
    x.Invert();
    m = 0u - m;
  }
  T square = x;
  T result = x;
  bool started = false;
  for (;;) {
    if (m & 1u) {
      // The first factor is taken as it stands, so that the first power is
      // the value itself, exactly.
      if (started)
        result.Compose(square);
      else
        result = square;
      started = true;
    }
    m >>= 1;
    if (!m) break;
    square.Compose(square);
  }
  x = result;
}

}  // namespace pellax
