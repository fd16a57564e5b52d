// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/system_frame.h"

namespace md2conv {

// Elsewhere than on Windows, Qt's own frame margins are the window system's.
std::optional<QMargins> SystemFrameMargins(const QWidget& /*window*/) { return std::nullopt; }

}  // namespace md2conv
