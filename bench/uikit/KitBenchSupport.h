#pragma once
// What the kit's benchmarks share: the program's start-up as far as the kit needs it, and a form
// that draws from the kit's whole style book.

#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Styles.h"

namespace vx::bench {

// The main thread, the application, the message handler and the kit, offscreen.
void StartKit();

// An offscreen form of the given client size with the whole style book loaded, as the main window has.
class TKitForm {
  public:
    TKitForm(float width, float height);
    tk::TForm& Form() { return FForm; }

  private:
    tk::TStyleBook FBook{nullptr};
    tk::TForm FForm{nullptr};
};

} // namespace vx::bench
