// The batch removal: the list's strings handed to the control one by one,
// each to be deleted, never replaced by the find settings' text.
#include "tavrel/batchremove.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FreshFolder.h"
#include "platform/msgbox.h"
#include "tavrel/batchreplacedlg.h"

namespace {

// A stand-in for the control: its text (code page 936) and the replace
// text its shared find settings hold after the user's last Replace.  The
// optional replacement the view passes ("") wins over that text.  It
// answers the number of occurrences replaced, -1 while read-only.
struct FakeControl {
  std::string text;
  std::string sharedReplaceText = "X";
  bool readOnly = false;
  std::vector<std::u16string> calls;

  long ReplaceString(LPCWSTR what, const std::string* replacement) {
    std::u16string units;
    for (LPCWSTR p = what; *p; ++p) units.push_back(static_cast<char16_t>(*p));
    calls.push_back(units);
    if (readOnly) return -1;
    const int n = WideCharToMultiByte(936, 0, what, static_cast<int>(units.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(936, 0, what, static_cast<int>(units.size()), &bytes[0], n, nullptr, nullptr);
    const std::string& with = replacement ? *replacement : sharedReplaceText;
    long count = 0;
    for (size_t at = text.find(bytes); !bytes.empty() && at != std::string::npos;
         at = text.find(bytes, at + with.size()), ++count)
      text.replace(at, bytes.size(), with);
    return count;
  }
  // What the view hands the batch removal.
  ReplaceStringCall View() {
    return [this](LPCWSTR what) {
      static const std::string empty;
      return ReplaceString(what, &empty);
    };
  }
};


std::u16string U(const char* ascii) { return std::u16string(ascii, ascii + std::char_traits<char>::length(ascii)); }

class Batch : public InFreshFolder {
 protected:
  CWnd m_view;
  FakeControl m_control;
  PlatformScriptedMessageBoxes m_boxes;
  // A line of the message after the run: the string and its count as the
  // control words one.
  static std::string Removed(const std::string& s, int count) {
    return "[ " + s + " ] " +
           (count == 0 ? Gbk("找不到匹配的字符串！") : Gbk("一共完成了 ") + std::to_string(count) + Gbk(" 处替换！"));
  }
  void SetUp() override {
    InFreshFolder::SetUp();
    ASSERT_TRUE(m_view.Create("View", "", WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, 0));
  }
};

TEST_F(Batch, DeletesEachStringAndInsertsNothing) {
  Write(BATCH_REPLACE_FILE, "ab\r" + Gbk("圕") + "\r");
  m_control.text = "xab" + Gbk("圕") + "yab";
  EXPECT_TRUE(BatchRemoveSpecialCodes(&m_view, m_control.View()));
  EXPECT_EQ(m_control.text, "xy");
  ASSERT_EQ(m_control.calls.size(), 2u);
  EXPECT_EQ(m_control.calls[0], U("ab"));
  EXPECT_EQ(m_control.calls[1], std::u16string(1, u'\u5715'));
  EXPECT_EQ(m_boxes.m_boxes.size(), 1u);  // the counts
}

// However many strings the list holds, the run ends with one message: a
// line for each string in list order with its own count, also a string
// given twice and one the text does not hold.
TEST_F(Batch, OneMessageAfterTheRunGivesEachStringsCount) {
  Write(BATCH_REPLACE_FILE, "ab\r" + Gbk("圕") + "\rzz\rab\r");
  m_control.text = "xab" + Gbk("圕") + "yab" + Gbk("圕") + "ab";
  EXPECT_TRUE(BatchRemoveSpecialCodes(&m_view, m_control.View()));
  EXPECT_EQ(m_control.text, "xy");
  EXPECT_EQ(m_control.calls.size(), 4u);
  ASSERT_EQ(m_boxes.m_boxes.size(), 1u);
  const auto& box = m_boxes.m_boxes[0];
  EXPECT_EQ(box.text,
            Removed("ab", 3) + "\n" + Removed(Gbk("圕"), 2) + "\n" + Removed("zz", 0) + "\n" + Removed("ab", 0));
  EXPECT_EQ(box.caption, Gbk("批量删除"));
  EXPECT_EQ(box.owner, m_view.GetSafeHwnd());
}

// A read-only control looks for nothing (it beeps at each call): there is
// no count to tell.
TEST_F(Batch, AReadOnlyControlGetsNoSummary) {
  Write(BATCH_REPLACE_FILE, "ab\rcd\r");
  m_control.text = "abcd";
  m_control.readOnly = true;
  EXPECT_TRUE(BatchRemoveSpecialCodes(&m_view, m_control.View()));
  EXPECT_EQ(m_control.calls.size(), 2u);
  EXPECT_EQ(m_control.text, "abcd");
  EXPECT_TRUE(m_boxes.m_boxes.empty());
}

TEST_F(Batch, AnEmptyOrMissingListCallsNothing) {
  m_control.text = "abc";
  EXPECT_TRUE(BatchRemoveSpecialCodes(&m_view, m_control.View()));
  EXPECT_EQ(Bytes(BATCH_REPLACE_FILE), "") << "a missing list is made empty";
  for (const char* bytes : {"", "\r\r", "\n", "\r\nab\r"}) {
    Write(BATCH_REPLACE_FILE, bytes);
    EXPECT_TRUE(BatchRemoveSpecialCodes(&m_view, m_control.View()));
  }
  EXPECT_TRUE(m_control.calls.empty());
  EXPECT_EQ(m_control.text, "abc");
  EXPECT_TRUE(m_boxes.m_boxes.empty());
}

TEST_F(Batch, OnlyTheFirstLineCounts) {
  Write(BATCH_REPLACE_FILE, "ab\r\ncd\r\n");
  BatchRemoveSpecialCodes(&m_view, m_control.View());
  ASSERT_EQ(m_control.calls.size(), 1u);
  EXPECT_EQ(m_control.calls[0], U("ab"));
}

TEST_F(Batch, AStringOutsideCodePage936IsSkippedAndNamedOnceAfterTheRun) {
  const std::string four = PlatformUtf8ToCodePage("\xE3\x90\x80", 54936);  // U+3400, four bytes
  Write(BATCH_REPLACE_FILE, "a" + four + "\rcd\r" + four + "\r\x81\r");
  // Code page 936 would read the four bytes as other characters ("?0?0"
  // and the like): the text holding them stays as it is.
  m_control.text = "?0" + four + "cd";
  EXPECT_TRUE(BatchRemoveSpecialCodes(&m_view, m_control.View()));
  ASSERT_EQ(m_control.calls.size(), 1u);
  EXPECT_EQ(m_control.calls[0], U("cd"));
  EXPECT_EQ(m_control.text, "?0" + four);
  // The one message after the run: the count of what went, then the
  // skipped strings.
  ASSERT_EQ(m_boxes.m_boxes.size(), 1u);
  const auto& box = m_boxes.m_boxes[0];
  EXPECT_EQ(box.owner, m_view.GetSafeHwnd());
  EXPECT_EQ(box.text, Removed("cd", 1) + "\n" + Gbk("以下字符串含有GBK以外的字符，无法在文本中查找，未删除：") +
                          "\naU+3400\nU+3400\n?");
}

TEST_F(Batch, AListThatCannotBeReadCallsNothing) {
  Write(BATCH_REPLACE_FILE, "ab\r");
  {
    HeldByAnotherWriter other(BATCH_REPLACE_FILE);
    EXPECT_FALSE(BatchRemoveSpecialCodes(&m_view, m_control.View()));
  }
  WriteOversized(BATCH_REPLACE_FILE);
  EXPECT_FALSE(BatchRemoveSpecialCodes(&m_view, m_control.View()));
  EXPECT_TRUE(m_control.calls.empty());
  ASSERT_EQ(m_boxes.m_boxes.size(), 2u);
  for (const auto& box : m_boxes.m_boxes) {
    EXPECT_EQ(box.text, Gbk("装载失败！\n错误原因：打开文件 [ BatchReplace.dat ] 失败。"));
    EXPECT_EQ(box.caption, Gbk("错误"));
    EXPECT_EQ(box.owner, m_view.GetSafeHwnd());
  }
}

}  // namespace
