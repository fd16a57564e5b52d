#ifndef MD2CONV_WINDOW_PICTURES_H_
#define MD2CONV_WINDOW_PICTURES_H_

#include <QPixmap>

#include <string_view>

namespace md2conv {

// The window's picture named `name` ("load", "convert", "save", "exit",
// "edit", "reduce", "expand", "window"), drawn by images/make_images.py; a
// null pixmap for any other name.
QPixmap Picture(std::string_view name);

}  // namespace md2conv

#endif  // MD2CONV_WINDOW_PICTURES_H_
