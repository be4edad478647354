#pragma once
// Marks the other windows as not taking the mouse while a modal window runs; the end of its life
// unmarks exactly the windows it marked.

#include "toolkit/FMX.Forms.h"

#include <vector>

namespace vx {

class TvxDisableTaskWindows {
  public:
    // Every form but the active one, except those that work while others are modal.
    explicit TvxDisableTaskWindows(tk::TCommonCustomForm* activeForm);
    ~TvxDisableTaskWindows();
    TvxDisableTaskWindows(const TvxDisableTaskWindows&) = delete;
    TvxDisableTaskWindows& operator=(const TvxDisableTaskWindows&) = delete;
    const std::vector<tk::TCommonCustomForm*>& DisabledForms() const { return FDisabledForms; }

  private:
    std::vector<tk::TCommonCustomForm*> FDisabledForms;
};

} // namespace vx
