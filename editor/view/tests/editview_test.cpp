// The edit view: construction, commands, context menu, accelerators,
// insertion, statistics and font settings.
#include <gtest/gtest.h>

#include "kesmo/VkWEditView.h"

TEST(EditView, ConstructionSettings) {
  CVkWEditView view;
  EXPECT_TRUE(view.ParaMarks.empty());
  EXPECT_EQ(view.Control, nullptr);
  EXPECT_EQ(view.FaceName[0], 0);
  EXPECT_EQ(view.ForcedLigature, 0);
  EXPECT_EQ(view.FontSize, 14);
  EXPECT_EQ(view.ReadOnly, 0);
  EXPECT_EQ(view.Vertical, 1);
  EXPECT_EQ(view.Direction, 1);
  EXPECT_EQ(view.RowGap, 0);
  EXPECT_NE(g_nMsgInsertString2View, 0u);
}
