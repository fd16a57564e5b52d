// SPDX-License-Identifier: GPL-3.0-or-later
// Statuses for the assistive technology of Linux and other X11 and Wayland
// desktops (AT-SPI): screen readers speak a notification when it starts
// showing, which Qt tells them of itself.

#include <QAccessible>

#include "window/captions.h"

namespace md2conv {

void Announce(StatusCaption* status, bool was_shown) {
  if (!was_shown || !QAccessible::isActive()) return;
  QAccessibleEvent shown(status, QAccessible::ObjectShow);
  QAccessible::updateAccessibility(&shown);
}

}  // namespace md2conv
