#pragma once
// The find and replace settings that every view and dialog of the module
// shares: the search options, the pattern and the replacement with their
// histories, the direction of find next and the range of replace all.
// They live as long as the module and are never saved.
#include <string>

#include "platform/strarray.h"
#include "zentor/VkFind.h"

// The longest history.
#define FIND_HISTORY_SIZE 10

// Ranges of replace all.
enum {
  FINDSCOPE_ALL = 0,        // the whole text
  FINDSCOPE_SELECTION = 1,  // the selection
  FINDSCOPE_BEFORE = 2,     // before the caret
  FINDSCOPE_AFTER = 3,      // after the caret
};

class CFindSettings {
 public:
  CFindSettings() { Reset(); }

  // Case 1, Word 0, SBCOrDBC 1 (half and full width told apart, unlike the
  // options' own default), FiltedCR 0, FiltedFVS 1; empty texts and
  // histories; searching down; the whole text.
  void Reset();

  const std::string& GetFindText() const { return FindText; }
  void SetFindText(const std::string& text) { FindText = text; }
  BOOL IsFindTextEmpty() const { return FindText.empty(); }
  const std::string& GetReplaceText() const { return ReplaceText; }
  void SetReplaceText(const std::string& text) { ReplaceText = text; }
  BOOL IsSearchDown() const { return SearchDown != 0; }
  void SetSearchDown(BOOL down) { SearchDown = down ? 1 : 0; }
  int GetScope() const { return Scope; }
  void SetScope(int scope) { Scope = scope; }

  // The pattern enters its history unless it is empty; the replacement
  // enters its history even when empty.
  void AddFindHistory() { AddHistory(FindText, FindHistory, FALSE); }
  void AddReplaceHistory() { AddHistory(ReplaceText, ReplaceHistory, TRUE); }
  // Copies of the histories (out emptied first).
  void GetFindHistory(CStringList& out) const { out = FindHistory; }
  void GetReplaceHistory(CStringList& out) const { out = ReplaceHistory; }

  // Unless the text is empty and allowEmpty is not set: an equal string
  // (exact comparison) leaves the list, else a full list loses its last
  // one; then the text goes to the head.
  static void AddHistory(const std::string& text, CStringList& list, BOOL allowEmpty);

  CVkFindState Options;
  std::string FindText;
  CStringList FindHistory;
  std::string ReplaceText;
  CStringList ReplaceHistory;
  int SearchDown = 1;
  int Scope = FINDSCOPE_ALL;
};

// The module's one instance.
extern CFindSettings g_FindSettings;
