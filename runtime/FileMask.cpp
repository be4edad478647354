#include "runtime/FileMask.h"

#include "runtime/Utf.h"

#include <string>
#include <utility>
#include <vector>

namespace vx {

namespace {

// One element of a parsed mask, matching one character except for kAnyRun.
struct TMaskToken {
    enum TKind { kLiteral, kAnyChar, kAnyRun, kSet } Kind = kLiteral;
    char32_t Literal = 0;
    bool Negated = false;
    std::vector<std::pair<char32_t, char32_t>> Ranges; // inclusive, for kSet

    bool Matches(char32_t c) const {
        switch (Kind) {
        case kLiteral:
            return c == Literal;
        case kSet: {
            bool inSet = false;
            for (const auto& [low, high] : Ranges)
                inSet = inSet || (c >= low && c <= high);
            return inSet != Negated;
        }
        default:
            return true;
        }
    }
};

// Parses the set that starts after "[" at position open + 1; answers false when no "]" closes it.
bool ParseSet(const std::u32string& mask, size_t open, TMaskToken& token, size_t& next) {
    const size_t close = mask.find(U']', open + 1);
    if (close == std::u32string::npos) return false;
    token.Kind = TMaskToken::kSet;
    size_t i = open + 1;
    if (i < close && mask[i] == U'!') {
        token.Negated = true;
        ++i;
    }
    while (i < close) {
        if (i + 2 < close && mask[i + 1] == U'-') {
            token.Ranges.emplace_back(mask[i], mask[i + 2]);
            i += 3;
        } else {
            token.Ranges.emplace_back(mask[i], mask[i]);
            ++i;
        }
    }
    next = close + 1;
    return true;
}

std::vector<TMaskToken> ParseMask(const std::u32string& mask) {
    std::vector<TMaskToken> tokens;
    for (size_t i = 0; i < mask.size();) {
        TMaskToken token;
        size_t next = i + 1;
        if (mask[i] == U'*') {
            token.Kind = TMaskToken::kAnyRun;
        } else if (mask[i] == U'?') {
            token.Kind = TMaskToken::kAnyChar;
        } else if (mask[i] != U'[' || !ParseSet(mask, i, token, next)) {
            token.Literal = mask[i];
        }
        if (token.Kind != TMaskToken::kAnyRun || tokens.empty() || tokens.back().Kind != TMaskToken::kAnyRun)
            tokens.push_back(std::move(token));
        i = next;
    }
    return tokens;
}

} // namespace

// Greedy matching that remembers only the last "*": on a mismatch that star takes one more character. This
// is enough because any earlier star's choice can be absorbed by the later one, and it keeps the work to
// name length times mask length however many stars the mask holds.
bool MatchesMask(std::string_view name, std::string_view mask) {
    const std::u32string text = Utf8ToUtf32(FoldCase(name));
    const std::vector<TMaskToken> tokens = ParseMask(Utf8ToUtf32(FoldCase(mask)));
    size_t t = 0, n = 0;
    size_t starToken = std::string::npos, starText = 0;
    while (n < text.size()) {
        if (t < tokens.size() && tokens[t].Kind == TMaskToken::kAnyRun) {
            starToken = t++;
            starText = n;
        } else if (t < tokens.size() && tokens[t].Matches(text[n])) {
            ++t;
            ++n;
        } else if (starToken != std::string::npos) {
            t = starToken + 1;
            n = ++starText;
        } else {
            return false;
        }
    }
    while (t < tokens.size() && tokens[t].Kind == TMaskToken::kAnyRun)
        ++t;
    return t == tokens.size();
}

} // namespace vx
