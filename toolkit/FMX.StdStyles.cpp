#include "toolkit/FMX.StdStyles.h"

#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Styles.h"

#include "runtime/Utf.h"

namespace tk {

extern const char* const StandardStyleSource;

namespace {

// A plain layout, not a style container: the standard styles stay out of the resource pool, so a
// program's style of the same name always wins. Kept for the life of the process.
TLayout* StandardStyles() {
    static TLayout* styles = [] {
        InitializeToolkit(); // the styles name the toolkit's classes
        auto* container = new TLayout(nullptr);
        ReadObjects(StandardStyleSource, container, container);
        return container;
    }();
    return styles;
}

} // namespace

const char* StandardStyleText() {
    return StandardStyleSource;
}

TFmxObject* FindStandardStyle(const std::string& styleName) {
    for (TFmxObject* style : StandardStyles()->Children())
        if (vx::SameTextAscii(style->StyleName(), styleName)) return style;
    return nullptr;
}

} // namespace tk
