// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include <cerrno>
#include <cstring>

#include "md2conv_version.h"

namespace md2conv {
namespace {

// Turns the argument list into one of three answers: open the window, print a text, or report
// wrong usage. ParseCommandLine walks the arguments once and returns at the first help, version or
// bad option it meets, while the number of files is checked only after the walk.
// ToolkitArgumentCount finds where the toolkit's share of the raw arguments ends, and PrintText
// writes an answer out and checks that it arrived. No state is kept between calls.
const QString kUsage = QStringLiteral("Usage: md2conv [OPTIONS] [FILE]\n");

// Built from kUsage when the program starts, so it has to stay below it: objects in one source
// file are initialized in the order they are written.
const QString kHelp =
    kUsage + QStringLiteral(
                 "Opens the window that converts Gp3 2000 magic data (*.md2) to Gp3 1.13\n"
                 "magic data (*.md). With FILE, loads it as if it had been chosen in the\n"
                 "open dialog: in the reduced view it is converted at once and the save\n"
                 "dialog asks where to save it. \"--\" ends the options: what follows is\n"
                 "FILE, whatever it looks like.\n"
                 "\n"
                 "Options:\n"
                 "  -h, --help     print this help and exit\n"
                 "  -v, --version  print the version and exit\n"
                 "The window toolkit's own options (-platform NAME, -style NAME, -reverse,\n"
                 "...) are passed on to it.\n"
                 "\n"
                 "Exit status: 0 when the window was closed, 2 for wrong usage.\n");

// The options of the window toolkit that a user may give, read by it once it
// starts; the command line is checked before that, so they are known here.
// Each may also be written with two dashes; the toolkit takes the value of
// only a few of them in the same argument, as "-style=NAME".
struct ToolkitOption {
  const char* name;
  enum Value { kNone, kNext, kNextOrJoined } value;
};
constexpr ToolkitOption kToolkitOptions[] = {
    {"platform", ToolkitOption::kNext},
    {"platformpluginpath", ToolkitOption::kNext},
    {"platformtheme", ToolkitOption::kNext},
    {"plugin", ToolkitOption::kNext},
    {"qwindowgeometry", ToolkitOption::kNext},
    {"geometry", ToolkitOption::kNext},
    {"qwindowtitle", ToolkitOption::kNext},
    {"title", ToolkitOption::kNext},
    {"qwindowicon", ToolkitOption::kNext},
    {"icon", ToolkitOption::kNext},
    {"style", ToolkitOption::kNextOrJoined},
    {"stylesheet", ToolkitOption::kNextOrJoined},
    {"session", ToolkitOption::kNext},
    {"display", ToolkitOption::kNext},
    {"name", ToolkitOption::kNext},
    {"qmljsdebugger", ToolkitOption::kNextOrJoined},
    {"reverse", ToolkitOption::kNone},
    {"widgetcount", ToolkitOption::kNone},
    {"nograb", ToolkitOption::kNone},
    {"dograb", ToolkitOption::kNone},
    {"sync", ToolkitOption::kNone},
};

CommandLine UsageError(const QString& reason) {
  return {CommandLine::Action::kUsageError, QString(),
          QStringLiteral("md2conv: ") + reason + u'\n' + kUsage +
              QStringLiteral("Try \"md2conv --help\" for more information.\n")};
}

CommandLine Print(const QString& text) { return {CommandLine::Action::kPrint, QString(), text}; }

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
  QStringList files;
  bool only_files = false;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (only_files || argument == u"-" || !argument.startsWith(u'-')) {
      files << argument;
      continue;
    }
    if (argument == u"--") {
      only_files = true;
      continue;
    }
    if (argument == u"-h" || argument == u"--help") return Print(kHelp);
    if (argument == u"-v" || argument == u"--version") {
      return Print(QStringLiteral("md2conv " MD2CONV_VERSION "\n" MD2CONV_LICENSE_LINE "\n"));
    }

    // Split at the first "=", so "--bad=1" is reported as "--bad" and a value may itself hold "=".
    const qsizetype equals = argument.indexOf(u'=');
    const QString name = equals < 0 ? argument : argument.left(equals);
    // The bare forms returned above, so a match here means that a "=" was given. "-h=1" is not
    // caught here and ends as an unknown option.
    if (name == u"--help" || name == u"--version") {
      return UsageError(name + QStringLiteral(" takes no value"));
    }
    // "-style" and "--style" both become "style" for the lookup.
    const QString bare = name.mid(name.startsWith(u"--") ? 2 : 1);
    const ToolkitOption* toolkit = nullptr;
    for (const ToolkitOption& option : kToolkitOptions) {
      if (bare == QLatin1StringView(option.name)) toolkit = &option;
    }
    if (toolkit == nullptr) return UsageError(QStringLiteral("unknown option ") + name);
    if (equals >= 0) {
      if (toolkit->value == ToolkitOption::kNone) {
        return UsageError(name + QStringLiteral(" takes no value"));
      }
      if (toolkit->value == ToolkitOption::kNext) {
        return UsageError(name + QStringLiteral(" takes its value as the next argument"));
      }
      // The value sits in this same argument, so the next one is not skipped.
      continue;
    }
    if (toolkit->value != ToolkitOption::kNone) {
      if (i + 1 == arguments.size()) return UsageError(name + QStringLiteral(" needs a value"));
      // The value is passed over unread: in "-title -v" the "-v" is a title and does not print the
      // version.
      ++i;
    }
  }
  if (files.size() > 1) return UsageError(QStringLiteral("one FILE at most"));
  // value(0) gives an empty string when no file was named, where indexing would be out of range.
  return {CommandLine::Action::kOpenWindow, files.value(0), QString()};
}

int ToolkitArgumentCount(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    // The index of "--" equals the number of arguments before it, the program's name included:
    // "md2conv -reverse --" gives 2.
    if (std::strcmp(argv[i], "--") == 0) return i;
  }
  return argc;
}

int PrintText(std::FILE* stream, const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  // Cleared so that an error left by some earlier call is not reported as the reason here.
  errno = 0;
  const bool written = std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()),
                                   stream) == static_cast<std::size_t>(bytes.size());
  // The flush comes first in the condition, so it runs even after a short write. Buffered text may
  // meet a full disk only at this point.
  if (std::fflush(stream) == 0 && written && !std::ferror(stream)) return 0;
  // Saved before fprintf, which may change errno itself.
  const int error = errno;
  std::fprintf(stderr, "md2conv: cannot write the text: %s\n",
               error != 0 ? std::strerror(error) : "write error");
  return 1;
}

}  // namespace md2conv
