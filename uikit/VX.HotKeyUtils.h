#pragma once
// Shortcut values and shift states, and the translation of macOS editing keys into the key
// combinations that the toolkit's text editing expects (built and tested, not applied on Linux).

#include "toolkit/FMX.ActnList.h"

#include <functional>

namespace vx {

using TKeyHandler = std::function<void(uint16_t& key, char32_t& keyChar, tk::TShiftState& shift)>;
using TKeyTranslator = std::function<bool(uint16_t& key, char32_t& keyChar, tk::TShiftState& shift)>;

tk::TShortCut MakeShortCut(uint16_t key, tk::TShiftState shift);
tk::TShortCut CtrlToCommandShortCut(tk::TShortCut shortCut);
// The modifiers of `shift` are exactly {m} or {m, Shift}.
bool IsOnlyModifier(tk::TShiftState shift, tk::TShiftState m);
bool HasNoCtrlOrCommand(tk::TShiftState shift);
// With the modifiers exactly {from} (or {from, Shift} when allowed), from becomes to.
bool ReplaceModifier(tk::TShiftState& shift, tk::TShiftState from, tk::TShiftState to, bool allowShift);
// Answers whether the key goes on to the control.
bool TranslateMacEditKey(uint16_t& key, char32_t& keyChar, tk::TShiftState& shift);
// Calls the handler with the translated key; afterwards what the handler left unchanged is put
// back to its value from before the translation.
void CallWithTranslatedKey(uint16_t& key, char32_t& keyChar, tk::TShiftState& shift,
                           const TKeyTranslator& translate, const TKeyHandler& handler);

} // namespace vx
