// The batch-removal dialog run by scripts: the table's commands with the
// hex-code check, taking a picked code, the list and its file.
#include "tavrel/batchreplacedlg.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FreshFolder.h"
#include "platform/editctrl.h"
#include "platform/msgbox.h"
#include "platform/paint.h"

namespace {

// Expected bytes of the code table file for these codes in order, made by the same CodeFileOf, so
// files are compared with it and not with literal bytes.
std::string TableFile(const std::vector<WORD>& codes) { return tavrel::CodeFileOf(codes); }

// Each test runs in a fresh folder, so the table and list files start absent; the scripted dialogs
// and message boxes record what was shown.
class Dialog : public InFreshFolder {
 protected:
  // Runs the dialog once with `script` as its user; the end code.
  INT_PTR Run(std::function<void(CReplaceSpecialCodeDlg&)> script) {
    CReplaceSpecialCodeDlg dialog;
    // The script is queued before DoModal; a script that does not end the dialog leaves it ending
    // with IDCANCEL, as the first test checks.
    m_dialogs.Script([script](CDialog& d) { script(static_cast<CReplaceSpecialCodeDlg&>(d)); });
    return dialog.DoModal();
  }
  // Sets the control's text directly; no key messages are sent.
  static void Type(CDialog& d, int id, const std::string& text) { d.GetDlgItem(id)->SetWindowText(text.c_str()); }
  static std::string TextOf(CDialog& d, int id) { return d.GetDlgItem(id)->GetWindowText(); }
  // First-column text of each list item, in display order.
  static std::vector<std::string> Items(CReplaceSpecialCodeDlg& d) {
    std::vector<std::string> items;
    for (int i = 0; i < d.m_list.GetItemCount(); ++i) items.push_back(d.m_list.GetItemText(i, 0));
    return items;
  }

  PlatformScriptedDialogs m_dialogs;
  PlatformScriptedMessageBoxes m_boxes;
};

TEST_F(Dialog, TheTemplateMakesItsControlsAndPlacesTheTableAndItsScrollBar) {
  RECT table{}, bar{};
  DWORD listStyle = 0;
  std::vector<std::string> kinds;
  Run([&](CReplaceSpecialCodeDlg& d) {
    d.m_codeTable.GetWindowRect(&table);
    d.GetDlgItem(IDC_SPECIAL_SCROLLBAR)->GetWindowRect(&bar);
    listStyle = d.m_list.GetStyle();
    for (int id : {IDC_SPECIAL_HEX_CODE, IDC_SPECIAL_CODE_TABLE, IDC_SPECIAL_SCROLLBAR, IDC_SPECIAL_STRING,
                   IDC_SPECIAL_STRING_LIST, IDC_SPECIAL_ADD_CODE, IDC_SPECIAL_DELETE_CODE, IDC_SPECIAL_TAKE_CODE,
                   IDC_SPECIAL_ADD_STRING, IDC_SPECIAL_REMOVE_STRING, IDCANCEL})
      kinds.push_back(d.GetDlgItem(id)->GetClassName() + ":" + d.GetDlgItem(id)->GetWindowText());
  });
  ASSERT_EQ(m_dialogs.m_shown.size(), 1u);
  EXPECT_EQ(m_dialogs.m_shown[0].templateId, 139u);
  EXPECT_EQ(m_dialogs.m_shown[0].caption, Gbk("批量删除"));
  EXPECT_EQ(m_dialogs.m_shown[0].result, IDCANCEL);
  // The table is 320 by 100 pixels; the scroll bar shares its top and bottom and starts at its
  // right edge.
  EXPECT_EQ(table.left, 20);
  EXPECT_EQ(table.top, 10);
  EXPECT_EQ(table.right, 340);
  EXPECT_EQ(table.bottom, 110);
  EXPECT_EQ(bar.left, 340);
  EXPECT_EQ(bar.top, 10);
  // 15 pixels for 10 dialog units is 1.5 pixels per horizontal unit.
  EXPECT_EQ(bar.right, 340 + 15) << "its own width: 10 dialog units";
  EXPECT_EQ(bar.bottom, 110);
  EXPECT_EQ(listStyle & LVS_TYPEMASK, static_cast<DWORD>(LVS_LIST));
  EXPECT_TRUE(listStyle & LVS_SHOWSELALWAYS);
  // Same order as the ids above; the two edits, the static table and the scroll bar have no text.
  const std::vector<std::string> expected = {
      "Edit:", "Static:", "ScrollBar:", "Edit:", "SysListView32:", "Button:" + Gbk("添加到字表"),
      "Button:" + Gbk("从字表中删除"), "Button:" + Gbk("从字表中添加"), "Button:" + Gbk("添加到列表"),
      "Button:" + Gbk("从列表中删除"), "Button:" + Gbk("退出")};
  EXPECT_EQ(kinds, expected);
  // Opening made both files.
  EXPECT_EQ(Bytes(SPECIAL_CODE_FILE), TableFile({}));
  EXPECT_EQ(Bytes(BATCH_REPLACE_FILE), "");
  EXPECT_TRUE(m_boxes.m_boxes.empty());
}

TEST_F(Dialog, AddsAValidCodeAndRefusesEveryOtherText) {
  // Wrong lengths, non-hex digits, a prefix, spaces, an empty text, full-width digits, signs, and
  // the three codes that the add refuses but the delete's check lets through.
  const std::vector<std::string> refused = {
      "571",        "57155",      "57G5",      "0x57",  " 571", "571 ", "", Gbk("５７１５"), "-571",
      "0000",       "000A",       "000d",      "+571"};
  std::vector<WORD> afterAdd;
  Run([&](CReplaceSpecialCodeDlg& d) {
    Type(d, IDC_SPECIAL_HEX_CODE, "5715");
    PlatformClickButton(d, IDC_SPECIAL_ADD_CODE);
    Type(d, IDC_SPECIAL_HEX_CODE, "e000");
    PlatformClickButton(d, IDC_SPECIAL_ADD_CODE);
    for (const std::string& text : refused) {
      Type(d, IDC_SPECIAL_HEX_CODE, text);
      PlatformClickButton(d, IDC_SPECIAL_ADD_CODE);
      // Deleting after each refused add cannot remove 5715 or E000: the texts either fail the
      // check or name codes the table does not hold.
      PlatformClickButton(d, IDC_SPECIAL_DELETE_CODE);
    }
    for (const CBrowsCode::Entry& e : d.m_codeTable.GetEntries()) afterAdd.push_back(e.code);
  });
  // Lowercase "e000" is accepted as E000.
  EXPECT_EQ(afterAdd, (std::vector<WORD>{0x5715, 0xE000}));
  EXPECT_EQ(Bytes(SPECIAL_CODE_FILE), TableFile({0x5715, 0xE000}));
  // Each refused text: the check's message for both commands (0, LF and CR
  // pass the check, so deleting them runs and finds nothing).
  size_t checks = 0;
  for (const auto& box : m_boxes.m_boxes) {
    EXPECT_EQ(box.text, Gbk("请输入4位16进制数字！（例如：5715 [圕]）"));
    EXPECT_EQ(box.caption, Gbk("提示"));
    EXPECT_EQ(box.owner, nullptr);
    ++checks;
  }
  // 13 refused texts give 13 messages from the add and 10 from the delete: 2 × 13 − 3 = 23.
  EXPECT_EQ(checks, 2 * refused.size() - 3);
}

TEST_F(Dialog, DeletesEveryEntryOfTheTypedCode) {
  Write(SPECIAL_CODE_FILE, TableFile({0x5715, 0xE000, 0x5715}));
  Run([&](CReplaceSpecialCodeDlg& d) {
    Type(d, IDC_SPECIAL_HEX_CODE, "5715");
    PlatformClickButton(d, IDC_SPECIAL_DELETE_CODE);
  });
  // Both entries of the duplicated 5715 go, and E000 stays.
  EXPECT_EQ(Bytes(SPECIAL_CODE_FILE), TableFile({0xE000}));
}

TEST_F(Dialog, TakesThePickedCodeInGb18030AndNothingWithoutOne) {
  // A code of GBK, one that GB18030 gives four bytes, and a lone surrogate.
  Write(SPECIAL_CODE_FILE, TableFile({0x5715, 0x3400, 0xD800}));
  std::vector<std::string> shown;
  Run([&](CReplaceSpecialCodeDlg& d) {
    Type(d, IDC_SPECIAL_STRING, "a");
    PlatformClickButton(d, IDC_SPECIAL_TAKE_CODE);
    shown.push_back(TextOf(d, IDC_SPECIAL_STRING));  // nothing picked
    d.m_codeTable.UpdateWindow();
    // x = 10, 30 and 50 at y = 4 land in the first three cells, as the results traced at 724 show.
    for (int x : {10, 30, 50}) {
      d.m_codeTable.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(x, 4));
      PlatformClickButton(d, IDC_SPECIAL_TAKE_CODE);
      shown.push_back(TextOf(d, IDC_SPECIAL_STRING));
    }
  });
  const std::string gb = Gbk("圕");
  const std::string four = PlatformUtf8ToCodePage("\xE3\x90\x80", 54936);  // U+3400
  ASSERT_EQ(four.size(), 4u);
  // Take appends the picked code's GB18030 bytes to the string: 5715 adds two bytes, 3400 adds
  // four, D800 adds none, and a take with nothing picked leaves "a".
  EXPECT_EQ(shown, (std::vector<std::string>{"a", "a" + gb, "a" + gb + four, "a" + gb + four}))
      << "a lone surrogate has no GB18030 form and adds nothing";
}

TEST_F(Dialog, ComposesTheListAndRemovesTheSelectedItems) {
  std::vector<std::string> afterAdding, afterRemoving;
  Run([&](CReplaceSpecialCodeDlg& d) {
    for (const char* s : {"a", "b", "", "c", "d", "e"}) {
      Type(d, IDC_SPECIAL_STRING, s);
      PlatformClickButton(d, IDC_SPECIAL_ADD_STRING);
    }
    Type(d, IDC_SPECIAL_STRING, "a");
    PlatformClickButton(d, IDC_SPECIAL_ADD_STRING);
    afterAdding = Items(d);
    // Item 5 (the second "a") is removed from the list view directly; clicking item 1 and then
    // ctrl-clicking item 3 selects "b" and "d".
    d.m_list.DeleteItem(5);
    d.m_list.ClickItem(1, FALSE);
    d.m_list.ClickItem(3, TRUE);
    PlatformClickButton(d, IDC_SPECIAL_REMOVE_STRING);
    afterRemoving = Items(d);
  });
  EXPECT_EQ(afterAdding, (std::vector<std::string>{"a", "b", "c", "d", "e", "a"})) << "an empty text adds nothing";
  EXPECT_EQ(afterRemoving, (std::vector<std::string>{"a", "c", "e"}));
  // Each remaining item is written followed by CR.
  EXPECT_EQ(Bytes(BATCH_REPLACE_FILE), "a\rc\re\r");
}

TEST_F(Dialog, ATextWithLineBreaksIsAddedAsThePiecesTheFileReadsBack) {
  Run([&](CReplaceSpecialCodeDlg& d) {
    Type(d, IDC_SPECIAL_STRING, "ab\r\ncd\nef\r");
    PlatformClickButton(d, IDC_SPECIAL_ADD_STRING);
  });
  // CR LF, LF and CR each end a piece, and each piece is saved followed by CR.
  EXPECT_EQ(Bytes(BATCH_REPLACE_FILE), "ab\rcd\ref\r");
  std::vector<std::string> reread;
  Run([&](CReplaceSpecialCodeDlg& d) { reread = Items(d); });
  EXPECT_EQ(reread, (std::vector<std::string>{"ab", "cd", "ef"}));
}

TEST_F(Dialog, EscapeSavesTheListWhichReadsBackTheSame) {
  const std::string gbk = Gbk("圕") + "x";
  Write(BATCH_REPLACE_FILE, "");
  Run([&](CReplaceSpecialCodeDlg& d) {
    for (const std::string& s : {std::string("one"), gbk, std::string("three")}) {
      Type(d, IDC_SPECIAL_STRING, s);
      PlatformClickButton(d, IDC_SPECIAL_ADD_STRING);
    }
    MSG escape{};
    escape.hwnd = d.GetDlgItem(IDC_SPECIAL_STRING)->GetSafeHwnd();
    escape.message = WM_KEYDOWN;
    escape.wParam = VK_ESCAPE;
    // Escape in the string edit is taken before dispatch and ends the dialog, which saves the
    // list, GBK bytes included, unchanged.
    EXPECT_TRUE(d.PreTranslateMessage(&escape));
    EXPECT_TRUE(d.IsEnded());
  });
  EXPECT_EQ(m_dialogs.m_shown.back().result, IDCANCEL);
  EXPECT_EQ(Bytes(BATCH_REPLACE_FILE), "one\r" + gbk + "\rthree\r");
  std::vector<std::string> reread;
  Run([&](CReplaceSpecialCodeDlg& d) { reread = Items(d); });
  EXPECT_EQ(reread, (std::vector<std::string>{"one", gbk, "three"}));
}

TEST_F(Dialog, LoadsOnlyTheFirstLineOfTheListFile) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> items;
  } cases[] = {
      {"CR LF line ends", "ab\r\ncd\r\n", {"ab"}},
      {"no final CR", "ab\rcd", {"ab", "cd"}},
      {"empty pieces", "\r\rab\r\r\rcd\r", {"ab", "cd"}},
      {"a lead byte at the end is kept", "ab\r\x81", {"ab", "\x81"}},
  };
  // The loader keeps only the text before the first LF and splits it at CR, dropping empty pieces:
  // "ab\r\ncd\r\n" gives the line "ab\r" and so {"ab"}.
  for (const Case& c : cases) {
    Write(BATCH_REPLACE_FILE, c.bytes);
    std::vector<std::string> items;
    Run([&](CReplaceSpecialCodeDlg& d) { items = Items(d); });
    EXPECT_EQ(items, c.items) << c.name;
  }
}

TEST_F(Dialog, AListThatFailedToLoadIsNotSavedOverItsFile) {
  struct Case {
    const char* name;
    bool oversized;
  } cases[] = {{"held by another writer", false}, {"over 16 MiB", true}};
  for (const Case& c : cases) {
    if (c.oversized) {
      WriteOversized(BATCH_REPLACE_FILE);
    } else {
      Write(BATCH_REPLACE_FILE, "ab\r");
    }
    // Summary avoids reading the 16 MiB file when comparing.
    const std::string before = Summary(BATCH_REPLACE_FILE);
    // Cleared for each case, so each case counts only its own message.
    m_boxes.m_boxes.clear();
    {
      // The oversized case holds an unrelated file, so only the size makes the load fail.
      HeldByAnotherWriter other(c.oversized ? "unrelated.dat" : BATCH_REPLACE_FILE);
      Run([&](CReplaceSpecialCodeDlg& d) {
        EXPECT_EQ(d.m_list.GetItemCount(), 0) << c.name;
        Type(d, IDC_SPECIAL_STRING, "new");
        PlatformClickButton(d, IDC_SPECIAL_ADD_STRING);
      });
    }
    // A list that failed to load is not written back at the end, even after "new" is added.
    EXPECT_EQ(Summary(BATCH_REPLACE_FILE), before) << c.name;
    ASSERT_EQ(m_boxes.m_boxes.size(), 1u) << c.name;
    EXPECT_EQ(m_boxes.m_boxes[0].text, Gbk("装载失败！\n错误原因：打开文件 [ BatchReplace.dat ] 失败。"));
    EXPECT_EQ(m_boxes.m_boxes[0].caption, Gbk("错误"));
  }
}

TEST_F(Dialog, ASaveThatCannotOpenTheFileSaysSoAndWritesNothing) {
  Write(BATCH_REPLACE_FILE, "ab\r");
  std::unique_ptr<HeldByAnotherWriter> other;
  Run([&](CReplaceSpecialCodeDlg& d) {
    Type(d, IDC_SPECIAL_STRING, "cd");
    PlatformClickButton(d, IDC_SPECIAL_ADD_STRING);
    // The add did not write the file: the list is saved when the dialog ends, and by then another
    // writer holds the file, so the save fails.
    other.reset(new HeldByAnotherWriter(BATCH_REPLACE_FILE));
  });
  // Released only after the run, so the file can be read back.
  other.reset();
  EXPECT_EQ(Bytes(BATCH_REPLACE_FILE), "ab\r");
  ASSERT_EQ(m_boxes.m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes.m_boxes[0].text, Gbk("保存失败！\n错误原因：打开文件 [ BatchReplace.dat ] 失败。"));
}

}  // namespace
