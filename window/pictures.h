// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_WINDOW_PICTURES_H_
#define MD2CONV_WINDOW_PICTURES_H_

#include <QIcon>
#include <QPixmap>

#include <string_view>

namespace md2conv {

// The window's picture named `name` ("load", "convert", "save", "exit",
// "edit", "reduce", "expand", "window"), drawn by images/make_images.py; a
// null pixmap for any other name.
QPixmap Picture(std::string_view name);

// The window's icon with an image at each size of window.ico (16, 24, 32,
// 48, 64, 128 and 256 px), so that a title bar or task bar at any scale
// shows one drawn for its size rather than a blurred enlargement: the sizes
// that are multiples of 16 repeat the pixels of the 16 px picture, as
// window.ico does, and 24 px has a picture of its own.
QIcon WindowIcon();

}  // namespace md2conv

#endif  // MD2CONV_WINDOW_PICTURES_H_
