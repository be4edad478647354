#pragma once
// The kit's styled layout: a container that draws a style-book background (its StyleLookup names
// one, such as "vx.buttonbar.style") and can size itself to its children.

#include "toolkit/FMX.Controls.h"

namespace vx {

class TvxStyledLayout : public tk::TStyledControl {
  public:
    TK_CLASS(TvxStyledLayout)
    explicit TvxStyledLayout(tk::TFmxObject* owner);

    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool v);
    // Realigns now when AutoSize is on, so the size follows the children.
    void AutoSizeRealign();
    void PrepareForPaint() override;
    tk::TNotifyEvent OnPrepareForPaint;

    // The size the children need, padding included (what automatic sizing applies).
    tk::TSizeF ContentSize() const;

  protected:
    void DoRealign() override;

  private:
    void DoAutoSize();
    bool FAutoSize = false;
    bool FDisableAutoSize = false; // an automatic sizing runs: its own realign must not re-enter
};

// Registers the kit's layout classes so that layouts and style books can create them.
void InitializeLayouts();

} // namespace vx
