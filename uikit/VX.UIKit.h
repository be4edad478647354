#pragma once
// The kit's start and end, in dependency order: the native event hook, the foreground-window
// lock, the form classes, the modal-loop hooks, the layout classes, the interface colour, the
// image collections' list (which installs the shape engine for shape images), the style-book
// classes of the style resources and pictures, the glyph, the buttons, the other styled controls'
// classes (check box, progress bar, combo box, edit, label) and the message box's window. The
// message handler (foundation) and the application come first.

namespace vx {

void InitializeUIKit();
void FinalizeUIKit();

} // namespace vx
