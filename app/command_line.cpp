// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include <cerrno>
#include <cstring>

#include <QCommandLineOption>
#include <QCommandLineParser>

#include "md2conv_version.h"

namespace md2conv {
namespace {

const QString kUsage = QStringLiteral("Usage: md2conv [FILE]\n");

const QString kHelp =
    kUsage + QStringLiteral(
                 "Opens the window that converts Gp3 2000 magic data (*.md2) to Gp3 1.13\n"
                 "magic data (*.md). With FILE, loads it as if it had been chosen in the\n"
                 "open dialog: in the reduced view it is converted at once and the save\n"
                 "dialog asks where to save it.\n"
                 "\n"
                 "  -h, --help     print this help and exit\n"
                 "  -v, --version  print the version and exit\n");

CommandLine UsageError(const QString& reason) {
  return {CommandLine::Action::kUsageError, QString(),
          QStringLiteral("md2conv: ") + reason + u'\n' + kUsage +
              QStringLiteral("Try \"md2conv --help\" for more information.\n")};
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
  const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
  parser.addOption(help);
  parser.addOption(version);
  if (!parser.parse(arguments)) return UsageError(parser.errorText());
  if (parser.isSet(help)) return {CommandLine::Action::kPrint, QString(), kHelp};
  if (parser.isSet(version)) {
    return {CommandLine::Action::kPrint, QString(),
            QStringLiteral("md2conv " MD2CONV_VERSION "\n")};
  }
  const QStringList files = parser.positionalArguments();
  if (files.size() > 1) return UsageError(QStringLiteral("one FILE at most"));
  return {CommandLine::Action::kOpenWindow, files.value(0), QString()};
}

int ToolkitArgumentCount(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) return i;
  }
  return argc;
}

std::optional<CommandLine> AnswerWithoutDisplay(const QStringList& arguments) {
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (argument == u"--") break;
    if (argument == u"-h" || argument == u"--help" || argument == u"-v" ||
        argument == u"--version") {
      // The toolkit's own options do not matter for these: only they are
      // read.
      return ParseCommandLine(QStringList{arguments.front(), argument});
    }
  }
  return std::nullopt;
}

int PrintText(std::FILE* stream, const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  errno = 0;
  const bool written = std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()),
                                   stream) == static_cast<std::size_t>(bytes.size());
  if (std::fflush(stream) == 0 && written && !std::ferror(stream)) return 0;
  const int error = errno;
  std::fprintf(stderr, "md2conv: cannot write the text: %s\n",
               error != 0 ? std::strerror(error) : "write error");
  return 1;
}

}  // namespace md2conv
