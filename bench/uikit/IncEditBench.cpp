// One keystroke into the kit's cell edit against the same character typed into the kit's plain edit:
// the key down and up through the form, the cell step with its lookup, and the repaint of the edit's
// dirty region offscreen, on the whole style book. Values: a time with optional seconds typed as
// "123456" into "NN:NN\:NN", and a code of 16 letters into "AAAA-AAAA-AAAA-AAAA", each with a lookup
// that limits the cells and without one. Prints microseconds per key against the 200 us target and
// the ratio to the plain edit against 2. An optional argument sets the rounds (default 300).

#include "bench/BenchSupport.h"
#include "bench/uikit/KitBenchSupport.h"

#include "uikit/VXctrl.Edit.FMX.h"
#include "uikit/VXctrl.IncEdit.FMX.h"

#include "runtime/Utf.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace tk;
using namespace vx;

namespace {

constexpr int DefaultRuns = 300;
constexpr double TargetUsPerKey = 200, TargetRatio = 2;

struct TTypedValue {
    const char* Name;
    const char* Format;
    std::string Keys, Text; // what is typed, and what the cell edit must show then
    size_t CellLength;      // the lookup's limit
};

// A form of its own for each edit, so that each keeps its focus.
template <class TEditClass> struct TEditForm {
    TEditForm() : Kit(240, 40) {
        Edit = new TEditClass(&Kit.Form());
        Edit->SetParent(&Kit.Form());
        Edit->SetBounds(10, 9, 220, 22);
        Edit->SetFocus();
        Kit.Form().PaintWindow();
    }
    void Type(const std::string& keys) {
        for (char32_t c : Utf8ToUtf32(keys)) {
            uint16_t key = 0;
            char32_t ch = c;
            Kit.Form().KeyDown(key, ch, 0);
            key = 0;
            ch = c;
            Kit.Form().KeyUp(key, ch, 0);
            Kit.Form().PaintWindow();
        }
    }
    void Clear() {
        Edit->SetText("");
        Kit.Form().PaintWindow();
    }
    bench::TKitForm Kit;
    TEditClass* Edit = nullptr;
};

bool Measure(const TTypedValue& value, bool lookup, int runs) {
    TEditForm<TvxIncEdit> ours;
    TEditForm<TvxEdit> plain;
    ours.Edit->SetFormat(value.Format);
    if (lookup) {
        const size_t limit = value.CellLength;
        ours.Edit->Model()->OnLookupValue = [limit](int, std::string& text, int&) {
            return text.size() <= limit;
        };
    }
    // The figure counts only if the keys did their work.
    ours.Type(value.Keys);
    const std::string expected = lookup ? value.Text : value.Keys;
    if (ours.Edit->Text() != expected) {
        std::fprintf(stderr, "%s: the cell edit shows \"%s\", not \"%s\"\n", value.Name,
                     ours.Edit->Text().c_str(), expected.c_str());
        return false;
    }
    const bench::TPairedTimes times =
        bench::AlternatingMedians([&] { ours.Type(value.Keys); }, [&] { plain.Type(value.Keys); }, runs,
                                  [&] {
                                      ours.Clear();
                                      plain.Clear();
                                  });
    const double keys = double(Utf8ToUtf32(value.Keys).size());
    const double usPerKey = times.OursMs * 1000 / keys, plainUsPerKey = times.TheirsMs * 1000 / keys;
    std::printf(
        "%s, %s lookup: %.1f us per key (target < %g us): %s; plain edit %.1f us, ratio %.2f (median of "
        "%d rounds, target <= %g): %s\n",
        value.Name, lookup ? "with" : "without", usPerKey, TargetUsPerKey,
        bench::Verdict(usPerKey < TargetUsPerKey), plainUsPerKey, times.Ratio, runs, TargetRatio,
        bench::Verdict(times.Ratio <= TargetRatio));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = std::max(argc > 1 ? std::atoi(argv[1]) : DefaultRuns, 1);
    bench::StartKit();
    const TTypedValue values[] = {
        {"time \"123456\" into NN:NN\\:NN", "NN:NN\\:NN", "123456", "12:34:56", 2},
        {"code of 16 letters into AAAA-AAAA-AAAA-AAAA", "AAAA-AAAA-AAAA-AAAA", "VSPRPROFEXPORTZP",
         "VSPR-PROF-EXPO-RTZP", 4},
    };
    for (const TTypedValue& value : values)
        for (bool lookup : {true, false})
            if (!Measure(value, lookup, runs)) return 1;
    return 0;
}
