#pragma once
// librsvg on its own, as a user would call it instead of the kit: a document parsed once, then drawn with
// its view box fitted and centred into a new size x size cairo surface on every call.

#include <librsvg/rsvg.h>

#include <string>

namespace vx::bench {

class TDirectSVGRender {
  public:
    // Exits the benchmark for bytes librsvg cannot parse.
    TDirectSVGRender(const std::string& svg, int size);
    ~TDirectSVGRender();
    TDirectSVGRender(const TDirectSVGRender&) = delete;
    TDirectSVGRender& operator=(const TDirectSVGRender&) = delete;

    void operator()() const;

  private:
    RsvgHandle* FHandle;
    RsvgRectangle FBox{};
    int FSize;
};

} // namespace vx::bench
