// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/captions.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace md2conv {
namespace {

// The relative luminance of `colour`, 0 for black to 1 for white, as the
// contrast of text is reckoned.
double Luminance(const QColor& colour) {
  const auto linear = [](double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
         0.0722 * linear(colour.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

constexpr double kReadableContrast = 4.5;

// A status is a notification to assistive technology: screen readers speak a
// notification when it appears. Its name is its text.
class StatusAccessible : public QAccessibleWidget {
 public:
  explicit StatusAccessible(QWidget* status)
      : QAccessibleWidget(status, QAccessible::Notification) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return static_cast<const QLabel*>(widget())->text();
    return QAccessibleWidget::text(t);
  }
};

QAccessibleInterface* StatusFactory(const QString& key, QObject* object) {
  if (key == QLatin1String("md2conv::StatusCaption") && object && object->isWidgetType()) {
    return new StatusAccessible(static_cast<QWidget*>(object));
  }
  return nullptr;
}

}  // namespace

QColor ReadableRed(const QColor& background) {
  const QColor red(255, 0, 0);
  if (Contrast(red, background) >= kReadableContrast) return red;
  // Towards black on a light background, towards white on a dark one: the
  // first step that is readable keeps the most of the red.
  const bool light = Contrast(Qt::black, background) >= Contrast(Qt::white, background);
  for (int step = 1; step <= 255; ++step) {
    const QColor tried = light ? QColor(255 - step, 0, 0) : QColor(255, step, step);
    if (Contrast(tried, background) >= kReadableContrast) return tried;
  }
  return light ? QColor(Qt::black) : QColor(Qt::white);
}

Caption::Caption(const QString& text, bool transparent, QWidget* parent) : QLabel(text, parent) {
  static const bool status_known = (QAccessible::installFactory(&StatusFactory), true);
  static_cast<void>(status_known);
  setAutoFillBackground(!transparent);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setWordWrap(true);
  TakeReadableRed();
}

void Caption::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  // Also when the container's palette changes: the caption's own inherits
  // from it. Setting the red changes the palette once more, and then finds
  // it right.
  if (event->type() == QEvent::PaletteChange) TakeReadableRed();
}

void Caption::TakeReadableRed() {
  // The background drawn behind the caption: its own, or where it has none,
  // its container's.
  const QWidget* behind = autoFillBackground() || !parentWidget() ? this : parentWidget();
  QPalette palette = this->palette();
  bool changed = false;
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    const QColor red = ReadableRed(behind->palette().color(group, behind->backgroundRole()));
    if (palette.color(group, QPalette::WindowText) == red &&
        palette.isBrushSet(group, QPalette::WindowText)) {
      continue;
    }
    palette.setColor(group, QPalette::WindowText, red);
    changed = true;
  }
  if (changed) setPalette(palette);
}

}  // namespace md2conv
