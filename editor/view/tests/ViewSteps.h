#pragma once
// The steps a view runs (a reformat's, a selection change's), heard as the
// view's step observer from the log's making, or its last Clear, until it
// goes.
#include <algorithm>
#include <string>
#include <vector>

#include "kesmo/VkWTextView.h"

namespace viewtest {

class StepLog : public CVkWTextView::CStepObserver {
 public:
  explicit StepLog(CVkWTextView& view) : m_view(view) { m_view.StepObserver = this; }
  ~StepLog() override {
    if (m_view.StepObserver == this) m_view.StepObserver = nullptr;
  }
  StepLog(const StepLog&) = delete;
  StepLog& operator=(const StepLog&) = delete;

  void OnStep(const char* step) override { steps.push_back(step); }
  void Clear() { steps.clear(); }
  long Count(const std::string& step) const { return std::count(steps.begin(), steps.end(), step); }

  std::vector<std::string> steps;

 private:
  CVkWTextView& m_view;
};

}  // namespace viewtest
