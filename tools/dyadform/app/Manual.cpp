/*
 * Builds four texts as strings from the command's option table: a man(7) page and completion
 * scripts for bash, zsh and fish. The page also cuts --help's text into sections, from which it
 * takes the description, the order of the option groups and the remaining sections, while each
 * option's entry comes from the table itself. The three completions sort each option by the kind
 * of value it takes, then write that kind in their shell's own terms, with words quoted for the
 * shell. The functions keep no state between calls, and the caller writes the results to files.
 */
#include "app/Manual.h"

#include "app/ManualProse.h"
#include "app/Options.h"

#include <string_view>
#include <vector>

namespace dyadform {

namespace {

enum class ValueKind { NONE, FILE, DIRECTORY, CHOICE, TEXT };

// The null test must come first, since a string_view cannot be made from a null pointer. Fixed
// choices win over the value's name: --project, with PART and choices, is CHOICE, while --top-k,
// with K and none, is TEXT.
ValueKind valueKind(const OptionInfo& option) {
  if (option.valueName == nullptr) return ValueKind::NONE;
  if (!option.choices.empty()) return ValueKind::CHOICE;
  std::string_view value = option.valueName;
  if (value == "FILE") return ValueKind::FILE;
  if (value == "DIR") return ValueKind::DIRECTORY;
  return ValueKind::TEXT;
}

// The help's lines joined into one paragraph.
std::string paragraph(std::string_view help) {
  std::string text;
  for (char c : help) text += c == '\n' ? ' ' : c;
  return text;
}

// Text as roff reads it: backslashes and dashes escaped, a line that would start with a
// control character guarded.
std::string roff(std::string_view text) {
  std::string out;
  bool lineStart = true;
  for (char c : text) {
    // Roff takes a line beginning with a dot or an apostrophe as a request; \& prints nothing but
    // moves the character off the start, so ".tsv" becomes "\&.tsv".
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
    lineStart = c == '\n';
  }
  return out;
}

// The sections of --help's text: the lines after "Title:" up to the next blank line
// followed by a title (or the end).
struct HelpText {
  std::string description;
  std::vector<std::pair<std::string, std::string>> sections;
};

HelpText splitHelp() {
  HelpText parts;
  std::string text = helpText();
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  // Points into the vector after the first title, so it is taken again after every emplace_back,
  // which may move the sections.
  std::string* into = &parts.description;
  for (std::size_t i = 1; i < lines.size(); ++i) {  // the first line is the usage
    const std::string& line = lines[i];
    // An option's line starts with spaces, so only text at the left margin can be a title; "Table
    // and result:" gives the title "Table and result" and an empty body.
    if (!line.empty() && line[0] != ' ' && line.back() == ':') {
      parts.sections.emplace_back(line.substr(0, line.size() - 1), std::string());
      into = &parts.sections.back().second;
      continue;
    }
    // A title followed by text on its own line ("Exit status: 0 on success...").
    std::size_t colon = line.find(": ");
    if (!line.empty() && line[0] != ' ' && colon != std::string::npos && into != &parts.description &&
        (i == 0 || lines[i - 1].empty()) && line.compare(0, colon, "Exit status") == 0) {
      parts.sections.emplace_back(line.substr(0, colon), line.substr(colon + 2) + "\n");
      into = &parts.sections.back().second;
      continue;
    }
    *into += line + "\n";
  }
  return parts;
}

// Takes off line breaks only: the spaces that begin an indented section must stay, as manualPage
// looks for them. Text of nothing but line breaks gives an empty string.
std::string trimmed(const std::string& text) {
  std::size_t begin = text.find_first_not_of('\n');
  std::size_t end = text.find_last_not_of('\n');
  return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

bool isOptionSection(const std::string& title) {
  for (const OptionInfo& option : optionTable())
    if (title == option.section) return true;
  return false;
}

// Single quotes for the shells: ' becomes '\''.
std::string quoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// The start of an option's help, for the completion menus: up to its first ";", at
// most about 60 characters, cut between words.
std::string summary(const OptionInfo& option) {
  // Line breaks are joined first so that "; " is found even where the help wraps after the
  // semicolon. The text for --output stops at "where to write (- for standard output, the
  // default)".
  std::string text = paragraph(option.help);
  text = text.substr(0, text.find("; "));
  if (text.size() > 60) {
    // A space at position 57 at the latest leaves 57 characters and three dots, 60 in all; a text
    // of 60 or fewer is not cut.
    std::size_t space = text.rfind(' ', 57);
    text = text.substr(0, space == std::string::npos ? 57 : space) + "...";
  }
  return text;
}

}  // namespace

std::string manualPage(const std::string& version) {
  HelpText help = splitHelp();
  std::string page;
  page += ".\\\" Made from the command's option table by dyadform-manual; edit the table, not this page.\n";
  page += ".TH DYADFORM 1 \"\" \"dyadform " + version + "\" \"User Commands\"\n";
  page += ".SH NAME\ndyadform \\- turn a table into a two\\-part graph\n";
  page += ".SH SYNOPSIS\n.B dyadform\n[\\fIoptions\\fR] [\\fIINPUT\\fR]\n";
  // Trimming needs the line breaks that paragraph() removes, and roff() comes last so that the
  // backslashes it adds are not escaped again.
  page += ".SH DESCRIPTION\n" + roff(paragraph(trimmed(help.description))) + "\n";
  page += manualModelAndFormats();
  page += ".SH OPTIONS\n";
  for (const auto& [title, body] : help.sections) {
    if (!isOptionSection(title)) continue;
    page += ".SS \"" + title + "\"\n";
    for (const OptionInfo& option : optionTable()) {
      if (title != option.section) continue;
      // .TP takes the next line as the tag and what follows as its indented text, so names and
      // value must stay on one line: \fB\-o\fR, \fB\-\-output\fR \fIFILE\fR.
      page += ".TP\n";
      if (option.shortName != '\0') page += std::string("\\fB\\-") + option.shortName + "\\fR, ";
      page += "\\fB\\-\\-" + roff(option.longName) + "\\fR";
      if (option.valueName != nullptr) page += " \\fI" + roff(option.valueName) + "\\fR";
      page += "\n" + roff(paragraph(option.help)) + "\n";
    }
  }
  for (const auto& [title, body] : help.sections) {
    // The manual's own examples, each told and shown with its output, come at the end.
    if (isOptionSection(title) || title == "Examples") continue;
    page += ".SH \"" + upper(title) + "\"\n";
    std::string text = trimmed(body);
    // trimmed() kept the first line's indent, which marks a section whose line breaks matter; any
    // other is filled as a paragraph.
    if (text.compare(0, 2, "  ") == 0) {
      // Indented lines (the examples) keep their lines.
      std::string lines;
      for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        lines += line.substr(line.find_first_not_of(' ') == std::string::npos ? 0 : line.find_first_not_of(' ')) + "\n";
        start = end + 1;
      }
      page += ".nf\n.RS\n" + roff(lines) + ".RE\n.fi\n";
    } else {
      page += roff(paragraph(text)) + "\n";
    }
  }
  page +=
      ".SH ENVIRONMENT\n.TP\n.B MARVOLA_PLUGIN_PATH\n"
      "directories (separated by colons) whose plugin libraries are loaded after those of "
      "lib/marvola/plugins beside the program\n"
      ".TP\n.B DYADFORM_ZSTD_WINDOW_LOG\n"
      "a number from 27 to 31: zstd input may use a window of up to 2^N bytes (as zstd --long=N "
      "writes); by default the limit is libzstd's, 128 MiB; any other value is refused when zstd input is "
      "read\n";
  page += manualFilesExamplesSeeAlso();
  return page;
}

std::string bashCompletion() {
  std::string words, files, directories, texts, choices;
  for (const OptionInfo& option : optionTable()) {
    std::string names = std::string("--") + option.longName;
    std::string pattern = names;
    if (option.shortName != '\0') {
      names += std::string(" -") + option.shortName;
      pattern = std::string("-") + option.shortName + "|" + pattern;
    }
    words += (words.empty() ? "" : " ") + names;
    switch (valueKind(option)) {
      case ValueKind::FILE: files += (files.empty() ? "" : "|") + pattern; break;
      case ValueKind::DIRECTORY: directories += (directories.empty() ? "" : "|") + pattern; break;
      case ValueKind::TEXT: texts += (texts.empty() ? "" : "|") + pattern; break;
      case ValueKind::CHOICE:
        choices +=
            "    " + pattern + ") COMPREPLY=($(compgen -W " + quoted(option.choices) + " -- \"$cur\")); return ;;\n";
        break;
      case ValueKind::NONE: break;
    }
  }
  std::string script = "# bash completion for dyadform, made from its option table by dyadform-manual.\n";
  script += "_dyadform() {\n";
  script += "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n";
  script += "  case $prev in\n";
  // An arm with no pattern before its bracket would be a syntax error, so an empty kind writes
  // none.
  if (!files.empty()) script += "    " + files + ") COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n";
  if (!directories.empty()) script += "    " + directories + ") COMPREPLY=($(compgen -d -- \"$cur\")); return ;;\n";
  script += choices;
  if (!texts.empty()) script += "    " + texts + ") COMPREPLY=(); return ;;\n";
  // Each arm returns, so what follows runs only when the previous word takes no value.
  script += "  esac\n";
  script += "  if [[ $cur == -* ]]; then\n";
  script += "    COMPREPLY=($(compgen -W " + quoted(words) + " -- \"$cur\"))\n";
  script += "  else\n";
  script += "    COMPREPLY=($(compgen -f -- \"$cur\"))\n";
  script += "  fi\n";
  script += "}\n";
  script += "complete -o filenames -F _dyadform dyadform\n";
  return script;
}

std::string zshCompletion() {
  // In the forms zsh's _arguments reads, brackets and colons of a description are escaped.
  auto description = [](std::string_view text) {
    std::string out;
    for (char c : text) {
      if (c == '[' || c == ']' || c == ':' || c == '\\') out += '\\';
      out += c;
    }
    return out;
  };
  std::string script =
      "#compdef dyadform\n# zsh completion for dyadform, made from its option table by "
      "dyadform-manual.\n_arguments -s -S \\\n";
  for (const OptionInfo& option : optionTable()) {
    std::string action;
    switch (valueKind(option)) {
      case ValueKind::FILE: action = ":file:_files"; break;
      case ValueKind::DIRECTORY: action = ":directory:_files -/"; break;
      case ValueKind::CHOICE: action = ":value:(" + option.choices + ")"; break;
      // A single space as the action makes zsh show the value's name and complete nothing.
      case ValueKind::TEXT: action = ":" + description(option.valueName) + ": "; break;
      case ValueKind::NONE: break;
    }
    std::string help = "[" + description(summary(option)) + "]";
    std::string longSpec = std::string("--") + option.longName + (option.valueName != nullptr ? "=" : "");
    std::string repeat = option.repeatable ? "*" : "";
    if (option.shortName != '\0') {
      // With "+" the value may follow the letter directly or as the next word; the long name's "="
      // allows --name=value or the next word.
      std::string shortSpec = std::string("-") + option.shortName + (option.valueName != nullptr ? "+" : "");
      // Once either spelling is typed, the list in parentheses keeps both from being offered
      // again; a repeatable option has "*" instead.
      std::string exclusive =
          option.repeatable ? "" : std::string("(-") + option.shortName + " --" + option.longName + ")";
      script += "  " + quoted(exclusive + repeat + shortSpec + help + action) + " \\\n";
      script += "  " + quoted(exclusive + repeat + longSpec + help + action) + " \\\n";
    } else {
      script += "  " + quoted(repeat + longSpec + help + action) + " \\\n";
    }
  }
  // The only argument line without a closing backslash: it ends the _arguments command.
  script += "  '1:input table:_files'\n";
  return script;
}

std::string fishCompletion() {
  std::string script = "# fish completion for dyadform, made from its option table by dyadform-manual.\n";
  script += "complete -c dyadform -F\n";
  for (const OptionInfo& option : optionTable()) {
    std::string line = "complete -c dyadform";
    if (option.shortName != '\0') line += std::string(" -s ") + option.shortName;
    line += std::string(" -l ") + option.longName;
    switch (valueKind(option)) {
      case ValueKind::FILE: line += " -r -F"; break;
      // The single quotes keep fish from running the function when the file is loaded; it runs at
      // each completion. -x asks for a value and leaves out file names, which is why TEXT offers
      // nothing.
      case ValueKind::DIRECTORY: line += " -x -a '(__fish_complete_directories)'"; break;
      case ValueKind::CHOICE: line += " -x -a " + quoted(option.choices); break;
      case ValueKind::TEXT: line += " -x"; break;
      case ValueKind::NONE: break;
    }
    script += line + " -d " + quoted(summary(option)) + "\n";
  }
  return script;
}

}  // namespace dyadform
