// SPDX-License-Identifier: GPL-3.0-or-later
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

#include <QAccessible>
#include <QPointer>
#include <QString>
#include <vector>

namespace md2conv::testing {

// One event assistive technology would have been told of.
struct RecordedEvent {
  QPointer<QObject> object;
  QAccessible::Event type;
  int child;      // the item of a list it is about, or -1
  QString value;  // what a value change carries
};

// Every event since accessibility was turned on, or since the list was last
// cleared.
inline std::vector<RecordedEvent>& RecordedEvents() {
  static std::vector<RecordedEvent> events;
  return events;
}

inline void RecordEvent(QAccessibleEvent* event) {
  RecordedEvent recorded{event->object(), event->type(), event->child(), QString()};
  if (event->type() == QAccessible::ValueChanged) {
    recorded.value = static_cast<QAccessibleValueChangeEvent*>(event)->value().toString();
  }
  RecordedEvents().push_back(recorded);
}

// Turns accessibility on and records every event (RecordedEvents) from here
// on. Gives false where the platform has no accessibility.
inline bool TurnOnAccessibility() {
  QAccessible::installUpdateHandler(&RecordEvent);
  QPlatformIntegration* platform = QGuiApplicationPrivate::platformIntegration();
  if (!platform || !platform->accessibility()) return false;
  platform->accessibility()->setActive(true);
  return QAccessible::isActive();
}

}  // namespace md2conv::testing

#endif  // MD2CONV_TESTING_WINDOW_ACCESSIBILITY_ON_H_
