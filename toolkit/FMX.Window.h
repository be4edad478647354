#pragma once
// Private to the toolkit: what the forms ask of their native window (implemented on Qt).

#include "toolkit/FMX.Forms.h"

namespace tk {

std::unique_ptr<TFormWindow, TFormWindowDeleter> MakeNativeWindow(TCommonCustomForm& form);
void SyncWindowGeometry(TFormWindow& window, const TCommonCustomForm& form);
// Border style and icons.
void SyncWindowFlags(TFormWindow& window, const TCommonCustomForm& form);
void SyncWindowCaption(TFormWindow& window, const TCommonCustomForm& form);
void ShowNativeWindow(TFormWindow& window);
void HideNativeWindow(TFormWindow& window);
void RaiseNativeWindow(TFormWindow& window);
// The window the dialog belongs to (nullptr: none), which the window manager keeps it above.
void SyncWindowOwner(TFormWindow& window, TFormWindow* owner);
// Tells the window manager that the shown window is modal: it brings it forward when its owner is clicked.
void MarkWindowModal(TFormWindow& window);
// Marks the area (client coordinates; empty for all of it) for the next paint of the window.
void RequestWindowUpdate(TFormWindow& window, const TRectF& area);
void SyncWindowCursor(TFormWindow& window, TCursor cursor);
// Shows the hint beside the pointer over the window; an empty one hides it.
void SyncWindowHint(TFormWindow& window, const std::string& hint);
TCursor NativeWindowCursor(const TFormWindow& window);
float NativeWindowScale(const TFormWindow& window);
bool NativeWindowExposed(const TFormWindow& window);
bool GrabNativeWindow(const TFormWindow& window, TBitmap& target);
// Where the window system last put the pointer, as its events over the window told (also while
// the window ignores the mouse): Unknown before any, Outside after it left, else Inside at `client`.
enum class TPointerPlace { Unknown, Outside, Inside };
TPointerPlace NativePointerPlace(const TFormWindow& window, TPointF& client);
// Has the form check its hover against that place once the current event has returned.
void RequestHoverRecheck(TFormWindow& window);

} // namespace tk
