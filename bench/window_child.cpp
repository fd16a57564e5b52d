// SPDX-License-Identifier: GPL-3.0-or-later
// md2conv_bench_window_child MODE [FILE]: one window start as a whole
// process on the offscreen platform, for the window benchmarks. It shows a
// window and exits after its first painted frame.
//   start-window   ConverterWindow as the program starts it
//   start-empty   an empty QWidget in its place
//   idle          ConverterWindow in the expanded view, nothing loaded
//   loaded FILE   ConverterWindow in the expanded view with FILE loaded and converted

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/open_dialog.h"
#include "documents/conversion.h"
#include "window/converter_window.h"

namespace {

// Quits the application once `widget` has been painted for the first time;
// the quit is queued, so the whole frame is painted and flushed first.
class QuitAfterFirstPaint : public QObject {
 public:
  explicit QuitAfterFirstPaint(QWidget& widget) { widget.installEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !painted_) {
      painted_ = true;
      QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool painted_ = false;
};

int Usage(const char* program) {
  std::fprintf(stderr, "usage: %s start-window|start-empty|idle|loaded FILE\n", program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage(argv[0]);
  const char* mode = argv[1];
  const bool loaded = std::strcmp(mode, "loaded") == 0;
  if (loaded && argc < 3) return Usage(argv[0]);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);

  if (std::strcmp(mode, "start-empty") == 0) {
    QWidget empty;
    QuitAfterFirstPaint quit(empty);
    empty.show();
    return app.exec();
  }

  md2conv::bench::OpenDialogGiving dialogs(loaded ? QString::fromLocal8Bit(argv[2]) : QString());
  md2conv::ConverterWindow form;
  form.SetDialogBackend(&dialogs);
  if (std::strcmp(mode, "start-window") == 0) {
    QuitAfterFirstPaint quit(form);
    form.show();
    return app.exec();
  }
  if (!loaded && std::strcmp(mode, "idle") != 0) return Usage(argv[0]);

  form.OnExpand();  // the expanded view shows both lists
  form.show();
  if (loaded) {
    form.OnLoad();
    form.OnConvert();
    const int md_rows = form.MdRows().Count();
    if (form.Md2Rows().Count() == 0 || md_rows < md2conv::kTableRows) {
      std::fprintf(stderr, "%s was not loaded and converted\n", argv[2]);
      return 1;
    }
  }
  QuitAfterFirstPaint quit(form);
  return app.exec();
}
