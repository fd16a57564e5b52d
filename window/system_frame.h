// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_WINDOW_SYSTEM_FRAME_H_
#define MD2CONV_WINDOW_SYSTEM_FRAME_H_

#include <optional>

#include <QMargins>

class QWidget;

namespace md2conv {

// The frame around the top-level `window` as the window system counts it in
// the window's outer size, in Qt's pixels, where Qt's own frame margins count
// otherwise. On Windows the outer size is the window's whole rectangle, the
// borders that Windows 10 and later draw invisibly included; Qt's margins
// leave those out. Nothing where Qt's margins are right, or while the window
// has no native window yet.
std::optional<QMargins> SystemFrameMargins(const QWidget& window);

}  // namespace md2conv

#endif  // MD2CONV_WINDOW_SYSTEM_FRAME_H_
