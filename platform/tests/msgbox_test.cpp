/*
 * Checks the message box layer in three ways: its flag and answer constants, the answer it gives
 * with no driver installed, and a scripted driver. With no driver, the caption and text are also
 * printed to standard error. While a scripted driver is alive, it answers boxes from its list and
 * records every box and beep.
 */
#include <gtest/gtest.h>

#include "platform/msgbox.h"

TEST(MessageBox, ValuesAreTheSystemsOwn) {
  EXPECT_EQ(MB_YESNOCANCEL, 3);
  EXPECT_EQ(MB_ICONEXCLAMATION, 0x30);
  EXPECT_EQ(MB_DEFBUTTON2, 0x100);
  EXPECT_EQ(IDYES, 6);
  EXPECT_EQ(IDNO, 7);
  EXPECT_EQ(IDCANCEL, 2);
}

TEST(MessageBox, WithoutDriverTheSafeAnswerAndTheTextOnStandardError) {
  struct Case {
    UINT type;
    int answer;
  } cases[] = {
      {MB_OK, IDOK},
      {MB_OK | MB_ICONSTOP, IDOK},
      {MB_OKCANCEL, IDCANCEL},
      {MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON1, IDCANCEL},
      {MB_YESNO, IDNO},
      {MB_YESNO | MB_DEFBUTTON1 | MB_ICONQUESTION, IDNO},
      {MB_RETRYCANCEL, IDCANCEL},
      {MB_CANCELTRYCONTINUE, IDCANCEL},
      {MB_ABORTRETRYIGNORE, IDABORT},
  };
  // Each style must get the answer that dismisses it without acting: cancel where the style has
  // it, otherwise no, abort or OK. A default-button flag changes nothing.
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    // The text is given as code page 936 bytes; standard error must show it converted to UTF-8.
    EXPECT_EQ(MessageBoxA(nullptr, "\xD6\xD0 text", "cap", c.type), c.answer) << c.type;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cap"), std::string::npos);
    EXPECT_NE(err.find("\xE4\xB8\xAD text"), std::string::npos) << "936 text shown as UTF-8";
  }
}

TEST(MessageBox, ScriptedDriverAnswersAndLogs) {
  {
    // Answers are used in order. Once they run out, a box gets the same answer as with no driver,
    // and a null caption is recorded as "Error".
    PlatformScriptedMessageBoxes boxes;
    boxes.Answer(IDYES);
    HWND owner = reinterpret_cast<HWND>(0x1234);
    EXPECT_EQ(MessageBoxA(owner, "first", "A", MB_YESNO), IDYES);
    EXPECT_EQ(MessageBoxA(nullptr, "second", nullptr, MB_OKCANCEL), IDCANCEL);  // script used up
    MessageBeep(MB_ICONHAND);
    ASSERT_EQ(boxes.m_boxes.size(), 2u);
    EXPECT_EQ(boxes.m_boxes[0].owner, owner);
    EXPECT_EQ(boxes.m_boxes[0].text, "first");
    EXPECT_EQ(boxes.m_boxes[0].caption, "A");
    EXPECT_EQ(boxes.m_boxes[0].type, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(boxes.m_boxes[1].caption, "Error");
    EXPECT_EQ(boxes.m_boxes[1].answer, IDCANCEL);
    ASSERT_EQ(boxes.m_beeps.size(), 1u);
    EXPECT_EQ(boxes.m_beeps[0], static_cast<UINT>(MB_ICONHAND));
  }
  // Gone with the test driver: back to standard error.
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxA(nullptr, "after", "B", MB_YESNO), IDNO);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("after"), std::string::npos);
}
