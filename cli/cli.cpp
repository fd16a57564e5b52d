// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "cli/wildcards.h"
#include "documents/code_page.h"
#include "documents/conversion.h"
#include "documents/conversion_stream.h"
#include "documents/file_io.h"
#include "documents/number_text.h"
#include "documents/printable_text.h"
#include "documents/status.h"
#include "documents/utf8.h"
#include "md2conv_version.h"

namespace md2conv::cli {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kProgram = "md2conv-cli";
constexpr std::string_view kStandardStream = "-";
// The standard streams' descriptors, the same on every system.
constexpr int kStandardInput = 0;
constexpr int kStandardOutput = 1;
// How messages name the standard streams, which have no file name.
constexpr std::string_view kStandardInputName = "(standard input)";
constexpr std::string_view kStandardOutputName = "(standard output)";

constexpr std::string_view kUsage = "Usage: md2conv-cli [OPTIONS] INPUT...\n";

struct Options {
  std::vector<std::string> inputs;
  std::optional<std::string> output;
  std::optional<std::string> output_folder;
  // Nothing when not given: the system's is then looked up, which means
  // loading the user's whole locale, only when it is needed.
  std::optional<char16_t> decimal_separator;
  bool help = false;
  bool version = false;
};

// What the help says of the default decimal separator, `separator`: the
// locale's point too where it could not be used.
std::string DefaultSeparatorText(char16_t separator, char16_t locale_point) {
  std::string text = "system's, here \"" + ToUtf8(std::u16string(1, separator)) + "\")\n";
  if (locale_point == separator) return text;
  // Named by its code, since it may be a character that does not show.
  std::string code = "U+";
  for (int shift = 12; shift >= 0; shift -= 4)
    code += "0123456789ABCDEF"[(locale_point >> shift) & 0xF];
  return "system's, here \".\": the locale's, " + code +
         ", is a digit,\n"
         "                            sign, blank, \";\" or control character, which\n"
         "                            cannot be one)\n";
}

std::string HelpText(char16_t decimal_separator, char16_t locale_point) {
  return std::string(kUsage) +
         "Converts each INPUT, a Gp3 2000 magic data file (*.md2), to a Gp3 1.13\n"
         "magic data file (*.md) of the same name: track.md2 gives track.md, and a\n"
         "name without an extension gets .md added. An existing output file is\n"
         "replaced. INPUT \"-\" reads standard input and writes standard output.\n"
         "\n"
         "Options:\n"
         "  -o, --output FILE         write the output to FILE (with one INPUT only);\n"
         "                            FILE \"-\" is standard output\n"
         "  -d, --output-folder FOLDER\n"
         "                            write each output into FOLDER, which must\n"
         "                            exist, under its usual name\n"
         "  --decimal-separator C     the decimal separator of numbers (default: the\n"
         "                            " +
         DefaultSeparatorText(decimal_separator, locale_point) +
         "  -h, --help                print this help and exit\n"
         "  -v, --version             print the version and exit\n"
         "\n"
         "An INPUT that fails is reported on standard error as FILE:LINE: REASON\n"
         "and gets no output; an output file already there stays as it was. The\n"
         "other INPUTs are still converted. Exit status: 0 when every INPUT was\n"
         "converted, 1 when any failed, 2 for wrong usage.\n"
         "\n"
         "Examples:\n"
         "  md2conv-cli -o \"gp3 1.13/monaco.md\" monaco.md2\n"
         "  md2conv-cli -d \"gp3 1.13\" *.md2\n";
}

// The character `text` holds, when it holds exactly one (at most U+FFFF,
// since the rows are 16-bit text).
std::optional<char16_t> SingleCharacter(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const Utf8Character c = DecodeUtf8(text, 0);
  if (c.length != text.size() || c.code_point > 0xFFFF) return std::nullopt;
  return static_cast<char16_t>(c.code_point);
}

// Reads `args` into `options`. Gives the reason when the usage is wrong.
// Options may stand before or after the inputs; "--" ends the options.
std::optional<std::string> ParseArguments(const std::vector<std::string>& args, Options& options) {
  bool only_inputs = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (only_inputs || arg == kStandardStream || !arg.starts_with('-')) {
      options.inputs.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      only_inputs = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      options.help = true;
      return std::nullopt;
    }
    if (arg == "-v" || arg == "--version") {
      options.version = true;
      return std::nullopt;
    }

    // The options that take a value: "--name VALUE", "--name=VALUE", "-oVALUE".
    std::string_view name = arg;
    std::optional<std::string_view> value;
    if (const std::size_t equals = arg.find('='); arg.starts_with("--") && equals != arg.npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    } else if ((arg.starts_with("-o") || arg.starts_with("-d")) && arg.size() > 2) {
      name = arg.substr(0, 2);
      value = arg.substr(2);
    }
    if (name == "--help" || name == "--version") return std::string(name) + " takes no value";
    const bool is_output = name == "-o" || name == "--output";
    const bool is_output_folder = name == "-d" || name == "--output-folder";
    if (!is_output && !is_output_folder && name != "--decimal-separator") {
      return "unknown option " + std::string(name);
    }
    if (!value) {
      if (i + 1 == args.size()) return std::string(name) + " needs a value";
      value = args[++i];
    }

    if (is_output) {
      if (options.output) return "-o/--output is given more than once";
      if (value->empty()) return std::string(name) + " needs a file name";
      options.output = std::string(*value);
    } else if (is_output_folder) {
      if (options.output_folder) return "-d/--output-folder is given more than once";
      if (value->empty()) return std::string(name) + " needs a folder name";
      options.output_folder = std::string(*value);
    } else {
      if (options.decimal_separator) return "--decimal-separator is given more than once";
      const std::optional<char16_t> separator = SingleCharacter(*value);
      if (!separator || !UsableDecimalSeparator(*separator)) {
        return "--decimal-separator takes one character that is not a digit, sign, blank, \";\" "
               "or control character";
      }
      options.decimal_separator = *separator;
    }
  }

  options.inputs = ExpandWildcards(options.inputs);
  if (options.inputs.empty()) return "no INPUT given";
  if (options.output && options.inputs.size() > 1) {
    return "-o/--output is allowed with one INPUT only";
  }
  if (options.output && options.output_folder) {
    return "-o/--output and -d/--output-folder cannot be given together";
  }
  int standard_inputs = 0;
  for (const std::string& input : options.inputs) standard_inputs += input == kStandardStream;
  if (standard_inputs > 1) return "standard input (-) can be read only once";
  return std::nullopt;
}

// The name messages give the INPUT `input`.
std::string InputNameOf(const std::string& input) {
  if (input == kStandardStream) return std::string(kStandardInputName);
  if (input.empty()) return "\"\"";
  return PathText(PathOf(input));
}

// The output file of the INPUT `input` (not standard input) into
// `output_folder`, when one is given: the usual name, in that folder.
fs::path OutputPathFor(const std::string& input, const std::optional<std::string>& output_folder) {
  const fs::path beside = MdPathFor(PathOf(input));
  return output_folder ? PathOf(*output_folder) / beside.filename() : beside;
}

// Two INPUTs that would be written to one output in the folder: the later
// would silently take the earlier one's place. Gives the reason, if so.
std::optional<std::string> SharedOutputName(const Options& options) {
  struct Output {
    fs::path::string_type key;
    std::size_t input;
  };
  std::vector<Output> outputs;
  for (std::size_t i = 0; i < options.inputs.size(); ++i) {
    const std::string& input = options.inputs[i];
    if (input == kStandardStream || input.empty()) continue;
    outputs.push_back({FileNameKey(OutputPathFor(input, options.output_folder).filename()), i});
  }
  // In input order among equal names, so that the message names the first two.
  std::stable_sort(outputs.begin(), outputs.end(),
                   [](const Output& a, const Output& b) { return a.key < b.key; });
  std::optional<std::pair<std::size_t, std::size_t>> first;
  for (std::size_t i = 1; i < outputs.size(); ++i) {
    if (outputs[i].key != outputs[i - 1].key) continue;
    const std::pair<std::size_t, std::size_t> pair = {outputs[i - 1].input, outputs[i].input};
    if (!first || pair < *first) first = pair;
  }
  if (!first) return std::nullopt;
  const std::string& earlier = options.inputs[first->first];
  const std::string& later = options.inputs[first->second];
  return '"' + InputNameOf(earlier) + "\" and \"" + InputNameOf(later) +
         "\" would both be written to \"" + PathText(OutputPathFor(later, options.output_folder)) +
         '"';
}

// Why nothing can be written into `folder`, known before any input is read.
Status CheckOutputFolder(const std::string& folder) {
  std::error_code error;
  const fs::file_status status = fs::status(PathOf(folder), error);
  if (status.type() == fs::file_type::not_found) {
    return Status::Error("the output folder does not exist").WithFile(PathText(PathOf(folder)));
  }
  if (error) {
    return Status::Error("cannot use the output folder: " + error.message())
        .WithFile(PathText(PathOf(folder)));
  }
  if (status.type() != fs::file_type::directory) {
    return Status::Error("the output folder is not a folder").WithFile(PathText(PathOf(folder)));
  }
  return Status::Ok();
}

// True when both paths name one existing file, through any link or spelling.
bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code error;
  return fs::equivalent(a, b, error);
}

Status WriteStandardOutput(std::string_view text) {
  return WriteOpenFileBytes(kStandardOutput, text).WithFile(std::string(kStandardOutputName));
}

// Converts one INPUT to its output, streaming: neither file is held as rows.
// Nothing is written unless the whole conversion succeeded, so standard
// output gets the bytes only once they are all made.
// With `batch`, the output may wait to be flushed with the batch's others.
Status ConvertOne(const std::string& input, const Options& options, char16_t decimal_separator,
                  ReplaceBatch* batch) {
  const std::optional<std::string>& output = options.output;
  const bool from_standard_input = input == kStandardStream;
  const fs::path input_path = PathOf(input);
  const bool to_standard_output = output ? *output == kStandardStream : from_standard_input;
  const fs::path output_path =
      output ? PathOf(*output) : OutputPathFor(input, options.output_folder);
  const InputFile from = from_standard_input
                             ? InputFile(OpenFile{kStandardInput, std::string(kStandardInputName)})
                             : InputFile(input_path);
  const std::string input_name = InputName(from);

  if (input.empty()) return Status::Error("the file name is empty").WithFile(InputNameOf(input));
  // Standard input may be the output file too (`-o f - < f`): the same file
  // by its device and number.
  if (!to_standard_output && (from_standard_input ? IsOpenFile(kStandardInput, output_path)
                                                  : SameFile(input_path, output_path))) {
    return Status::Error("the output \"" + PathText(output_path) +
                         "\" is this file itself; nothing was written")
        .WithFile(input_name);
  }

  // Standard output may be the input too, however the shell opened it
  // (`-o - f >> f`, `- < f 1<> f`): it would be written over or added to.
  if (to_standard_output && (from_standard_input ? AreOneFile(kStandardInput, kStandardOutput)
                                                 : IsOpenFile(kStandardOutput, input_path))) {
    return Status::Error("the output, standard output, is this file itself; nothing was written")
        .WithFile(input_name);
  }

  if (!to_standard_output) {
    return ConvertMd2FileToMdFile(from, output_path, decimal_separator, batch);
  }
  std::string md;
  if (Status converted = ConvertMd2FileToMdBytes(from, md, decimal_separator); !converted.ok()) {
    return converted;
  }
  return WriteStandardOutput(md);
}

}  // namespace

int RunCli(const std::vector<std::string>& args, const MessageWriter& say) {
  const auto report = [&say](const Status& failure) {
    say(std::string(kProgram) + ": " + PrintableText(failure.ToString()) + '\n');
  };
  Options options;
  if (const std::optional<std::string> wrong = ParseArguments(args, options)) {
    report(Status::Error(*wrong));
    say(std::string(kUsage) + "Try \"md2conv-cli --help\" for more information.\n");
    return kExitUsage;
  }
  const auto decimal_separator = [&options] {
    return options.decimal_separator ? *options.decimal_separator : SystemDecimalSeparator();
  };
  if (options.help || options.version) {
    const Status shown = WriteStandardOutput(
        options.help
            ? HelpText(decimal_separator(), options.decimal_separator ? *options.decimal_separator
                                                                      : LocaleDecimalPoint())
            : std::string(kProgram) + " " MD2CONV_VERSION "\n" MD2CONV_LICENSE_LINE "\n");
    if (shown.ok()) return kExitConverted;
    report(shown);
    return kExitFailed;
  }

  if (options.output_folder) {
    if (const std::optional<std::string> shared = SharedOutputName(options)) {
      report(Status::Error(*shared));
      say(std::string(kUsage) + "Try \"md2conv-cli --help\" for more information.\n");
      return kExitUsage;
    }
    if (Status folder = CheckOutputFolder(*options.output_folder); !folder.ok()) {
      report(folder);
      return kExitFailed;
    }
  }

  const char16_t separator = decimal_separator();
  int exit_status = kExitConverted;
  // Many outputs share their flushes; a single one is written as always.
  std::optional<ReplaceBatch> batch;
  if (options.inputs.size() > 1) {
    batch.emplace([&](const fs::path& path, const Status& failure) {
      report(failure.WithFile(PathText(path)));
      exit_status = kExitFailed;
    });
  }
  for (const std::string& input : options.inputs) {
    Status done;
    try {
      done = ConvertOne(input, options, separator, batch ? &*batch : nullptr);
    } catch (const std::bad_alloc&) {
      done = Status::Error("cannot convert: out of memory").WithFile(InputNameOf(input));
    } catch (const std::exception& e) {
      done = Status::Error(e.what()).WithFile(InputNameOf(input));
    }
    if (!done.ok()) {
      report(done);
      exit_status = kExitFailed;
    }
  }
  if (batch) batch->Commit();
  return exit_status;
}

}  // namespace md2conv::cli
