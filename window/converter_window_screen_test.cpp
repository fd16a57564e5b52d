// SPDX-License-Identifier: GPL-3.0-or-later
// Expand on a small screen: the expanded window keeps its top-left corner
// where it fits and otherwise moves just far enough to lie on the screen.
//
// Run by CTest on Qt's offscreen platform with the screens of
// testdata/two_screens.json: a 1366 x 768 laptop screen with a 1024 x 768
// screen to its right (named "right"), once as they are and once at a scale factor of 2,
// where the laptop screen is 683 x 384 and the expanded window (639 x 630)
// cannot fit its height: there it is laid out smaller, so that the edit row
// and every button stay on the screen.

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include "window/converter_window.h"
#include "window/list_box.h"
#include "window/twips.h"

using md2conv::ConverterWindow;
using md2conv::TwipsSize;

class ConverterWindowScreenTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void ExpandStaysOnTheScreen_data();
  void ExpandStaysOnTheScreen();
};

void ConverterWindowScreenTest::initTestCase() {
  // The offscreen platform makes its first screen, in the order of the
  // screens' names, the primary one: the window starts on the laptop.
  const QList<QScreen*> screens = QGuiApplication::screens();
  QVERIFY2(screens.size() == 2 && screens[0]->name() == "laptop" &&
               screens[0] == QGuiApplication::primaryScreen(),
           "run on the offscreen platform with testdata/two_screens.json");
}

void ConverterWindowScreenTest::ExpandStaysOnTheScreen_data() {
  QTest::addColumn<QPoint>("reduced");   // where the reduced window stands
  QTest::addColumn<QPoint>("expanded");  // where the expanded window stands
  if (QGuiApplication::primaryScreen()->devicePixelRatio() == 1) {
    QTest::newRow("fits") << QPoint(100, 50) << QPoint(100, 50);
    QTest::newRow("fits at the edges") << QPoint(727, 138) << QPoint(727, 138);
    QTest::newRow("over the right edge") << QPoint(1000, 50) << QPoint(727, 50);
    QTest::newRow("over the bottom edge") << QPoint(100, 500) << QPoint(100, 138);
    QTest::newRow("over both") << QPoint(1200, 530) << QPoint(727, 138);
    QTest::newRow("partly off the left and top") << QPoint(-40, -20) << QPoint(0, 0);
    QTest::newRow("over the right edge of the screen to the right")
        << QPoint(1366 + 600, 300) << QPoint(1366 + 1024 - 639, 138);
  } else {
    // 683 x 384: the window is laid out for the screen's height, so it
    // stands at its top.
    QTest::newRow("width fits") << QPoint(20, 100) << QPoint(20, 0);
    QTest::newRow("over the right edge") << QPoint(500, 100) << QPoint(683 - 639, 0);
  }
}

void ConverterWindowScreenTest::ExpandStaysOnTheScreen() {
  QFETCH(QPoint, reduced);
  QFETCH(QPoint, expanded);
  ConverterWindow form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  form.move(reduced);
  QTRY_COMPARE(form.frameGeometry().topLeft(), reduced);
  QCOMPARE(form.frameGeometry().size(), TwipsSize(1820, 3380));

  form.expand_button->click();
  const QRect area = form.screen()->availableGeometry();
  if (QGuiApplication::primaryScreen()->devicePixelRatio() == 1) {
    QCOMPARE(form.frameGeometry().size(), TwipsSize(9590, 9450));
  } else {
    QCOMPARE(form.frameGeometry().width(), TwipsSize(9590, 0).width());
    QVERIFY(form.frameGeometry().height() <= area.height());
  }
  QCOMPARE(form.frameGeometry().topLeft(), expanded);
  // Every control of the expanded view lies on the screen, within the
  // window's client area.
  QVERIFY(area.contains(form.frameGeometry()));
  for (QWidget* control : QList<QWidget*>{
           form.md2_list, form.edit_label, form.value_box, form.description_box, form.edit_button,
           form.show_frame, form.row_number_frame, form.actions_frame, form.load_button,
           form.convert_button, form.save_button, form.reduce_button, form.exit_button}) {
    const QRect on_screen(control->mapToGlobal(QPoint(0, 0)), control->size());
    QVERIFY2(control->isVisible(), qPrintable(control->objectName()));
    QVERIFY2(area.contains(on_screen), qPrintable(control->objectName()));
    QVERIFY2(form.rect().contains(QRect(form.mapFromGlobal(on_screen.topLeft()), on_screen.size())),
             qPrintable(control->objectName()));
  }

  // Reduce keeps the corner that Expand left.
  form.reduce_button->click();
  QCOMPARE(form.frameGeometry().size(), TwipsSize(1820, 3380));
  QCOMPARE(form.frameGeometry().topLeft(), expanded);
}

QTEST_MAIN(ConverterWindowScreenTest)
#include "converter_window_screen_test.moc"
