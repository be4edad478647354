#pragma once
// Where a video keeps its separate alpha picture.

namespace vx {

enum class TvxVideoAlphaChannelMode { acmAuto, acmTopToBottom, acmSideBySide };

} // namespace vx
