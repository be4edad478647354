#pragma once
// Private to the toolkit: what the forms ask of their native window (implemented on Qt).

#include "toolkit/FMX.Forms.h"

namespace tk {

std::unique_ptr<TFormWindow, TFormWindowDeleter> MakeNativeWindow(TCommonCustomForm& form);
void SyncWindowGeometry(TFormWindow& window, const TCommonCustomForm& form);
void SyncWindowCaption(TFormWindow& window, const TCommonCustomForm& form);
void ShowNativeWindow(TFormWindow& window);
void HideNativeWindow(TFormWindow& window);
void RaiseNativeWindow(TFormWindow& window);
void RequestWindowUpdate(TFormWindow& window);
float NativeWindowScale(const TFormWindow& window);
bool NativeWindowExposed(const TFormWindow& window);
bool GrabNativeWindow(const TFormWindow& window, TBitmap& target);

} // namespace tk
