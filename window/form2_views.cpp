// Start-up, the two views and the "Show" choice: which controls and which
// row list the window shows, and where.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "window/form2.h"
#include "window/list_box.h"
#include "window/twips.h"

namespace md2conv {

void Form2::PutListsFullHeight() {
  for (ListBox* list : {List1, List2}) list->move(TwipsToPixels(120), TwipsToPixels(120));
  for (ListBox* list : {List1, List2}) list->resize(TwipsSize(7695, 8025));
}

void Form2::Choose(QRadioButton* option) { option->setChecked(true); }

bool Form2::ExpandedView() const { return !Command6->isHidden(); }

bool Form2::ReducedView() const { return !Command7->isHidden(); }

void Form2::Form_Load() {
  List1->show();
  List2->hide();
  PutListsFullHeight();
  Command6_Click();
}

void Form2::Command6_Click() {
  SetOuterSizeTwips(1820, 3380);
  SetVisible({List1, List2, Text3, Text4, Label7, Command5, Frame2, Frame1}, false);
  Command7->show();
  Command6->hide();
  Frame3->move(TwipsToPixels(120), TwipsToPixels(120));
  Label8->setText(QStringLiteral("Expand"));
  Command2->hide();
  Label3->hide();
  // The keys go on from the button at the same place, not from a hidden
  // control.
  Command7->setFocus();
}

void Form2::Command7_Click() {
  SetOuterSizeTwips(9590, 9450);
  KeepOnScreen();
  SetVisible({List1, List2, Text3, Text4, Label7, Command5, Frame2, Frame1}, true);
  Command7->hide();
  Command6->show();
  Frame3->move(TwipsToPixels(7920), TwipsToPixels(3120));
  Label8->setText(QStringLiteral("Reduce"));
  Command2->show();
  // Not List2, which List1 covers: the arrow keys would select its rows
  // unseen.
  Command6->setFocus();
}

void Form2::Option1_Click() {
  List1->hide();
  List2->show();
  PutListsFullHeight();
}

void Form2::Option2_Click() {
  List1->show();
  List2->hide();
  PutListsFullHeight();
}

void Form2::Option3_Click() {
  List1->show();
  List2->show();
  List1->setGeometry(TwipsRect(120, 120, 7695, 4020));
  List2->setGeometry(TwipsRect(120, 4200, 7695, 4020));
}

}  // namespace md2conv
