// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MD2CONV_WINDOW_CAPTIONS_H_
#define MD2CONV_WINDOW_CAPTIONS_H_

#include <QColor>
#include <QLabel>

namespace md2conv {

// The red the captions are drawn in on `background`: pure red where that is
// readable, otherwise the red nearest to it, darker on a light background and
// lighter on a dark one, whose contrast against `background` is at least
// 4.5:1, as text of the captions' size needs to be read.
QColor ReadableRed(const QColor& background);

// A caption of the window: red text, in a red that stays readable on the
// background drawn behind it, in the platform's palette and in any palette
// the user switches to. The disabled look stays the platform's grey.
class Caption : public QLabel {
  Q_OBJECT

 public:
  // A `transparent` caption has no background of its own: its container's
  // shows through.
  Caption(const QString& text, bool transparent, QWidget* parent);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void TakeReadableRed();
};

// A caption that tells what a command did ("Loaded!"). Assistive technology
// knows it as a notification, which screen readers speak when it appears.
class StatusCaption : public Caption {
  Q_OBJECT

 public:
  using Caption::Caption;
};

// Tells assistive technology of `status`, which an operation has just put
// up. `was_shown` when it was shown before already (a second Load): its
// showing then told no one. How depends on the system (announce_*.cpp).
void Announce(StatusCaption* status, bool was_shown);

}  // namespace md2conv

#endif  // MD2CONV_WINDOW_CAPTIONS_H_
