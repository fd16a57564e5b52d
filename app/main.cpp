// md2conv: the converter window.

#include <QApplication>

#include "md2conv_version.h"
#include "window/form2.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("md2conv"));
  QApplication::setApplicationVersion(QStringLiteral(MD2CONV_VERSION));
  md2conv::Form2 form;
  form.show();
  return QApplication::exec();
}
