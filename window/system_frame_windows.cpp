// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/system_frame.h"

#include <windows.h>

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace md2conv {

std::optional<QMargins> SystemFrameMargins(const QWidget& window) {
  // Only the Windows platform's windows are the system's own windows.
  const QWindow* handle = window.windowHandle();
  if (QGuiApplication::platformName() != QLatin1String("windows") || !handle || !handle->handle()) {
    return std::nullopt;
  }
  const HWND native = reinterpret_cast<HWND>(handle->winId());
  RECT outer{};
  RECT client{};
  POINT origin{0, 0};
  if (!::GetWindowRect(native, &outer) || !::GetClientRect(native, &client) ||
      !::ClientToScreen(native, &origin)) {
    return std::nullopt;
  }
  // Native pixels to Qt's; a scale factor that makes no sense counts as 1.
  const qreal ratio = handle->devicePixelRatio();
  const qreal scale = ratio > 0 && ratio < 1000 ? ratio : 1;
  const auto pixels = [scale](LONG native_pixels) { return qRound(native_pixels / scale); };
  return QMargins(pixels(origin.x - outer.left), pixels(origin.y - outer.top),
                  pixels(outer.right - (origin.x + client.right)),
                  pixels(outer.bottom - (origin.y + client.bottom)));
}

}  // namespace md2conv
