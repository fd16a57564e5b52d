// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_WINDOW_TWIPS_H_
#define MD2CONV_WINDOW_TWIPS_H_

#include <QRect>
#include <QSize>

#include "session/session_view.h"

namespace md2conv {

// The window's geometry is kept in twips (1/1440 inch). This is the one place
// that turns twips into Qt's device-independent pixels: 15 twips make one
// pixel, as on a 96 dpi screen; Qt's own scaling takes care of other screens.
inline constexpr int kTwipsPerPixel = 15;

// Rounds to the nearest pixel.
constexpr int TwipsToPixels(int twips) {
  return (twips >= 0 ? twips + kTwipsPerPixel / 2 : twips - kTwipsPerPixel / 2) / kTwipsPerPixel;
}

inline QSize TwipsSize(int width, int height) {
  return QSize(TwipsToPixels(width), TwipsToPixels(height));
}

inline QRect RectOfTwips(int left, int top, int width, int height) {
  return QRect(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width),
               TwipsToPixels(height));
}

inline QRect RectOfTwips(const TwipsRect& twips) {
  return RectOfTwips(twips.left, twips.top, twips.width, twips.height);
}

}  // namespace md2conv

#endif  // MD2CONV_WINDOW_TWIPS_H_
