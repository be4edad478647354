/*
 * Builds shortcut values from keys and shift states, and translates macOS editing keys into the
 * toolkit's combinations. Each translation rewrites only the modifier bits of the shift state,
 * keeping its other bits, and may replace the key; answering false swallows the key.
 * CallWithTranslatedKey runs a translator and a handler together, then puts back what the handler
 * left unchanged.
 */
#include "uikit/VX.HotKeyUtils.h"

namespace vx {

using namespace tk;

namespace {

constexpr TShiftState Modifiers = ssShift | ssAlt | ssCtrl | ssCommand;
constexpr uint16_t KeyA = 'A', KeyC = 'C', KeyV = 'V', KeyX = 'X', KeyZ = 'Z';

TShiftState ModifiersOf(TShiftState shift) {
    return shift & Modifiers;
}

void SetModifiers(TShiftState& shift, TShiftState m) {
    // Bits of shift outside Modifiers are kept; only the modifier set is replaced.
    shift = (shift & ~Modifiers) | m;
}

bool DeletionOrPlain(TShiftState& shift) {
    // Alt or Alt+Shift becomes Ctrl. Otherwise the key passes only without Ctrl and Command, so
    // Command+Back is swallowed.
    return ReplaceModifier(shift, ssAlt, ssCtrl, true) || HasNoCtrlOrCommand(shift);
}

bool LineEnd(uint16_t& key, TShiftState& shift) {
    const TShiftState m = ModifiersOf(shift);
    // Example: Command+Left becomes Home. Ctrl+Shift+Right keeps Shift alone and becomes
    // Shift+End.
    if (IsOnlyModifier(shift, ssCommand) || m == (ssCtrl | ssShift)) {
        SetModifiers(shift, m & ~(ssCtrl | ssCommand));
        key = key == vk::Left ? vk::Home : vk::End;
        return true;
    }
    return DeletionOrPlain(shift);
}

bool DocumentEnd(uint16_t& key, TShiftState& shift) {
    // Command+Up becomes Ctrl+Home, and Command+Shift+Down becomes Ctrl+Shift+End.
    if (ReplaceModifier(shift, ssCommand, ssCtrl, true)) {
        key = key == vk::Up ? vk::Home : vk::End;
        return true;
    }
    // Alt+Up is swallowed, as is any remaining Ctrl combination; plain and Shift arrows pass.
    if (IsOnlyModifier(shift, ssAlt)) return false;
    return (shift & ssCtrl) == 0;
}

bool ShiftOnly(TShiftState shift) {
    return ModifiersOf(shift) == ssShift;
}

} // namespace

TShortCut MakeShortCut(uint16_t key, TShiftState shift) {
    // Only the low byte of the key is kept; each modifier adds its own flag bit.
    TShortCut result = key & 0xFF;
    if (shift & ssShift) result |= scShift;
    if (shift & ssCtrl) result |= scCtrl;
    if (shift & ssAlt) result |= scAlt;
    if (shift & ssCommand) result |= scCommand;
    return result;
}

TShortCut CtrlToCommandShortCut(TShortCut shortCut) {
    if (!(shortCut & scCtrl)) return shortCut;
    return TShortCut((shortCut & ~scCtrl) | scCommand);
}

bool IsOnlyModifier(TShiftState shift, TShiftState m) {
    const TShiftState mods = ModifiersOf(shift);
    // Example: with m = Ctrl, Ctrl and Ctrl+Shift match, but Ctrl+Alt does not.
    return mods == m || mods == (m | ssShift);
}

bool HasNoCtrlOrCommand(TShiftState shift) {
    return (shift & (ssCtrl | ssCommand)) == 0;
}

bool ReplaceModifier(TShiftState& shift, TShiftState from, TShiftState to, bool allowShift) {
    const TShiftState mods = ModifiersOf(shift);
    // On failure shift is left as it was, so callers can try another rule next.
    if (mods != from && !(allowShift && mods == (from | ssShift))) return false;
    SetModifiers(shift, (mods & ~from) | to);
    return true;
}

bool TranslateMacEditKey(uint16_t& key, char32_t&, TShiftState& shift) {
    switch (key) {
    case vk::Back:
    case vk::Delete:
        return DeletionOrPlain(shift);
    case vk::Left:
    case vk::Right:
        return LineEnd(key, shift);
    case vk::Up:
    case vk::Down:
        return DocumentEnd(key, shift);
    case vk::Prior:
    case vk::Next:
        if (!ShiftOnly(shift)) return false;
        // Shift+PageUp becomes Shift+Up; Page keys with any other modifiers are swallowed.
        key = key == vk::Prior ? vk::Up : vk::Down;
        return true;
    case vk::Home:
    case vk::End:
        if (!ShiftOnly(shift)) return false;
        // Shift+Home becomes Shift+Ctrl+Home, keeping the key.
        SetModifiers(shift, ssShift | ssCtrl);
        return true;
    case vk::Insert:
        return HasNoCtrlOrCommand(shift);
    case KeyA:
    case KeyC:
    case KeyV:
    case KeyX:
        // Command+C becomes Ctrl+C. Command+Shift+C and Ctrl+C are swallowed, since Shift is not
        // allowed here and Ctrl fails the second test.
        return ReplaceModifier(shift, ssCommand, ssCtrl, false) || HasNoCtrlOrCommand(shift);
    case KeyZ:
        // Unlike the keys above, Z allows Shift: Command+Shift+Z becomes Ctrl+Shift+Z.
        return ReplaceModifier(shift, ssCommand, ssCtrl, true) || HasNoCtrlOrCommand(shift);
    default:
        // Keys with no rule pass unchanged.
        return true;
    }
}

void CallWithTranslatedKey(uint16_t& key, char32_t& keyChar, TShiftState& shift,
                           const TKeyTranslator& translate, const TKeyHandler& handler) {
    const uint16_t oldKey = key;
    const char32_t oldChar = keyChar;
    const TShiftState oldShift = shift;
    // When the translator swallows the key, the handler is not called and the caller sees what the
    // translator left.
    if (!translate(key, keyChar, shift)) return;
    const uint16_t newKey = key;
    const char32_t newChar = keyChar;
    const TShiftState newShift = shift;
    handler(key, keyChar, shift);
    // Example: Command+Left is translated to Home. If the handler leaves Home, the key returns to
    // Left; if the handler sets the key to 0, it stays 0.
    if (key == newKey) key = oldKey;
    if (keyChar == newChar) keyChar = oldChar;
    if (shift == newShift) shift = oldShift;
}

} // namespace vx
