// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/pictures.h"

#include <QImage>

#include <iterator>

// The pictures are XPM source, built into the program: making them costs no
// file lookup and no image decoder when the window starts.
#include "window/images/convert.xpm"
#include "window/images/edit.xpm"
#include "window/images/exit.xpm"
#include "window/images/expand.xpm"
#include "window/images/load.xpm"
#include "window/images/reduce.xpm"
#include "window/images/save.xpm"
#include "window/images/window.xpm"
#include "window/images/window24.xpm"

namespace md2conv {

QPixmap Picture(std::string_view name) {
  static constexpr struct {
    std::string_view name;
    const char* const* xpm;
  } kPictures[] = {
      {"load", load_xpm}, {"convert", convert_xpm}, {"save", save_xpm},     {"exit", exit_xpm},
      {"edit", edit_xpm}, {"reduce", reduce_xpm},   {"expand", expand_xpm}, {"window", window_xpm},
  };
  for (const auto& picture : kPictures) {
    if (picture.name == name) return QPixmap::fromImage(QImage(picture.xpm));
  }
  return {};
}

QIcon WindowIcon() {
  QIcon icon;
  const QImage small(window_xpm);
  icon.addPixmap(QPixmap::fromImage(small));
  icon.addPixmap(QPixmap::fromImage(QImage(window24_xpm)));
  for (int size : {32, 48, 64, 128, 256}) {
    icon.addPixmap(QPixmap::fromImage(
        small.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
  }
  return icon;
}

}  // namespace md2conv
