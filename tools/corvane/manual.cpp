/*
 * Builds the manual page and the bash completion script from the same command table, help texts
 * and option lists that --help uses. manualPage puts the overall help and each command's help into
 * roff no-fill sections, escaping each line. bashCompletion writes one shell function whose case
 * statement holds each command's option words, and it completes parameter identifiers after --set.
 */
#include "tools/corvane/manual.h"

#include <juce_core/juce_core.h>

#include "tools/corvane/commands.h"
#include "tools/corvane/parameter_values.h"

namespace corvane::cli {

namespace {

/// A line of help as roff text: backslashes doubled, hyphens as minus signs
/// where they start options, a leading dot or quote escaped.
std::string roffLine(const juce::String& line) {
    // Backslashes are replaced before hyphens, so the escapes added for hyphens are not doubled.
    // For example, a-b\c becomes a\-b\ec; every hyphen is escaped, not only leading ones.
    auto text = line.replace("\\", "\\e").replace("-", "\\-");
    // A line starting with a dot or an apostrophe would be read by roff as a request; the
    // zero-width \& in front makes it text.
    if (text.startsWith(".") || text.startsWith("'"))
        text = "\\&" + text;
    return text.toStdString();
}

/// Help text as a no-fill block, so that its columns stay as they are.
std::string roffBlock(const std::string& help) {
    std::string block = ".nf\n";
    for (const auto& line : juce::StringArray::fromLines(juce::String(help)))
        block += roffLine(line) + "\n";
    return block + ".fi\n";
}

std::string optionWords(const Command& command) {
    // --help and --quiet are given to every command, since main and the commands take them
    // everywhere.
    std::string words = "--help --quiet";
    for (const auto& option : command.options()) {
        words += " --" + std::string(option.name);
        // A shortName of 0 means the option has no short form; otherwise, for example, " -s"
        // follows " --set".
        if (option.shortName != 0)
            words += std::string(" -") + option.shortName;
    }
    return words;
}

}  // namespace

std::string manualPage() {
    // The date field is left empty, and the version text fills the footer's source field.
    std::string page = ".TH CORVANE 1 \"\" \"" + versionText() + "\" \"User Commands\"\n";
    page += ".SH NAME\ncorvane \\- physically modelled reverb from the command line\n";
    page += ".SH SYNOPSIS\n" + roffBlock(overallHelp());
    for (const auto& command : commands())
        page += ".SH \"CORVANE " + juce::String(command.name).toUpperCase().toStdString() + "\"\n" +
                roffBlock(command.help());
    return page;
}

std::string bashCompletion() {
    std::string commandNames;
    std::string cases;
    for (const auto& command : commands()) {
        commandNames += std::string(commandNames.empty() ? "" : " ") + command.name;
        cases += "        " + std::string(command.name) + ") options=\"" + optionWords(command) + "\" ;;\n";
    }
    std::string script = "# bash completion for corvane, made by 'corvane ";
    script += kBashCompletionOption;
    script += "'\n_corvane() {\n";
    script += "    local current=${COMP_WORDS[COMP_CWORD]} previous=${COMP_WORDS[COMP_CWORD-1]}\n";
    script += "    if [[ $COMP_CWORD -eq 1 ]]; then\n";
    // Only the first word completes to commands and to the top-level options.
    script +=
        "        COMPREPLY=($(compgen -W \"" + commandNames + " help --help --version\" -- \"$current\"))\n";
    script += "        return\n    fi\n";
    script += "    if [[ $previous == --set ]]; then\n";
    // After --set, identifiers are completed with "=" added and no trailing space, so the value
    // can be typed straight after.
    script += "        compopt -o nospace 2>/dev/null\n";
    script += "        COMPREPLY=($(compgen -S = -W \"" + parameterIdentifiers() + "\" -- \"$current\"))\n";
    script += "        return\n    fi\n";
    script += "    local options=\"\"\n    case ${COMP_WORDS[1]} in\n" + cases;
    // After "help", command names are completed and the function returns early. An unrecognised
    // command leaves options empty, so only files are offered.
    script += "        help) COMPREPLY=($(compgen -W \"" + commandNames + "\" -- \"$current\")); return ;;\n";
    script += "    esac\n";
    script += "    if [[ $current == -* ]]; then\n";
    script += "        COMPREPLY=($(compgen -W \"$options\" -- \"$current\"))\n";
    script += "    else\n        COMPREPLY=($(compgen -f -- \"$current\"))\n    fi\n";
    script += "}\ncomplete -o filenames -F _corvane corvane\n";
    return script;
}

}  // namespace corvane::cli
