#ifndef MD2CONV_TESTING_WINDOW_ACCESSIBILITY_ON_H_
#define MD2CONV_TESTING_WINDOW_ACCESSIBILITY_ON_H_

// Accessibility without a screen reader: the window's tests see what
// assistive technology would be told. Qt tells it nothing until a reader is
// there (on Linux one on the AT-SPI bus); here its platform part is turned on
// by hand, and the events are recorded in place of being sent on. Needs
// Qt6::GuiPrivate.

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <QtTest/qtestaccessible.h>
#include <QAccessible>

namespace md2conv::testing {

// Turns accessibility on and records every event (QTestAccessibility::events)
// from here on. Gives false where the platform has no accessibility.
inline bool TurnOnAccessibility() {
  QTestAccessibility::initialize();
  QPlatformIntegration* platform = QGuiApplicationPrivate::platformIntegration();
  if (!platform || !platform->accessibility()) return false;
  platform->accessibility()->setActive(true);
  return QAccessible::isActive();
}

}  // namespace md2conv::testing

#endif  // MD2CONV_TESTING_WINDOW_ACCESSIBILITY_ON_H_
