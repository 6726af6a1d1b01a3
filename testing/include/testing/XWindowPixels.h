#pragma once
// What an X window shows, read by a client of the test's own (XGetImage of
// the whole window), as the platform's pixels, and how many of them differ
// from a window's composition: the screen against the headless capture.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/gdi.h"

namespace testsupport {

// The window's pixels; empty when the window cannot be read.
inline PlatformPixels XWindowPixels(Display* d, Window window) {
  PlatformPixels shown;
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, window, &a)) return shown;
  XImage* image = XGetImage(d, window, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                            AllPlanes, ZPixmap);
  if (image == nullptr) return shown;
  shown.width = a.width;
  shown.height = a.height;
  shown.bitsPixel = 32;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      shown.pixels.push_back(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
    }
  XDestroyImage(image);
  return shown;
}

// The pixels of a composition that the screen shows otherwise (an unpainted
// one shows magenta); -1 when the sizes differ.
inline long PixelsDiffer(const PlatformPixels& composed, const PlatformPixels& screen) {
  if (composed.width != screen.width || composed.height != screen.height) return -1;
  long differ = 0;
  for (size_t i = 0; i < screen.pixels.size(); ++i)
    if ((composed.pixels[i] & 0xFFFFFFu) != screen.pixels[i]) ++differ;
  return differ;
}

}  // namespace testsupport
