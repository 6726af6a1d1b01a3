#pragma once
// The pictures of a tool bar's buttons as a test reads them from the bar's
// image list: the cells of an image, the cells a character-map picture
// gives on a bar, and the check that every button's picture is of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bars.h"

namespace testsupport {

// The colours of image `image`, rows top-down.
inline std::vector<COLORREF> ImageCells(const CImageList& list, int image) {
  const SIZE size = list.GetImageSize();
  std::vector<COLORREF> cells;
  for (int y = 0; y < size.cy; ++y)
    for (int x = 0; x < size.cx; ++x) cells.push_back(list.GetPixel(image, x, y));
  return cells;
}

// The colours a picture of palette characters shows on a bar: its top
// `height` rows, the three greys as the system's button colours.
inline std::vector<COLORREF> PictureCells(const char* const* picture, int width, int height) {
  std::vector<COLORREF> cells;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const char key = picture[y][x];
      cells.push_back(key == '.'   ? GetSysColor(COLOR_BTNFACE)
                      : key == 'g' ? GetSysColor(COLOR_BTNSHADOW)
                      : key == 'l' ? GetSysColor(COLOR_3DLIGHT)
                                   : PlatformPictureColor(key));
    }
  }
  return cells;
}

// Every one of the first `names.size()` images (named by their buttons)
// shows something besides the face and differs from every other.
inline void ExpectPicturesOfTheirOwn(const CImageList& list, const std::vector<std::string>& names) {
  ASSERT_GE(list.GetImageCount(), static_cast<int>(names.size()));
  std::vector<std::vector<COLORREF>> images;
  for (size_t i = 0; i < names.size(); ++i) {
    images.push_back(ImageCells(list, static_cast<int>(i)));
    int marked = 0;
    for (COLORREF c : images.back()) marked += c != GetSysColor(COLOR_BTNFACE) ? 1 : 0;
    EXPECT_GT(marked, 0) << names[i] << " shows only the face";
    for (size_t j = 0; j < i; ++j) EXPECT_NE(images[j], images[i]) << names[j] << " and " << names[i] << " look alike";
  }
}

}  // namespace testsupport
