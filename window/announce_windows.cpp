// SPDX-License-Identifier: GPL-3.0-or-later
// Statuses for the screen readers of Windows (UI Automation). Qt's bridge
// there makes nothing of an object that starts showing, but it raises a UI
// Automation notification, which Narrator and NVDA speak, for a value change
// that carries a text.

#include <QAccessible>

#include "window/captions.h"

namespace md2conv {

void Announce(StatusCaption* status, bool /*was_shown*/) {
  if (!QAccessible::isActive()) return;
  QAccessibleValueChangeEvent spoken(status, status->text());
  QAccessible::updateAccessibility(&spoken);
}

}  // namespace md2conv
