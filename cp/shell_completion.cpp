// SPDX-License-Identifier: MIT
#include "cp/shell_completion.h"

#include <algorithm>
#include <string>
#include <vector>

namespace orb {

namespace {

// What the value of an option or an argument completes to.
enum class ValueKind { Nothing, File, Folder };

struct OptionModel {
    std::vector<std::string> Names;  // "-o", "--output": short names first
    std::string Summary;             // the help's description, up to its first aside
    std::string ValueName;           // FILE, N, X,Y,Z; empty for a flag
    ValueKind Kind = ValueKind::Nothing;
    bool Repeats = false;  // may be given more than once (--turn A --turn A)
};

struct ArgumentModel {
    std::string Name;  // as the help shows it: FILE, S, IN
    ValueKind Kind = ValueKind::Nothing;
};

struct CommandModel {
    std::string Name;  // the program's name at the top, then a command's (info, check)
    std::string Summary;
    std::vector<OptionModel> Options;
    std::vector<ArgumentModel> Arguments;
    bool LastArgumentRepeats = false;
    std::vector<CommandModel> Commands;  // empty below the top
};

ValueKind KindOfValue(const std::string& name) {
    if (name == "DIR") return ValueKind::Folder;
    static const char* const kFileNames[] = {"FILE", "IN", "OUT", "SCENE"};
    for (const char* file : kFileNames) {
        if (name == file) return ValueKind::File;
    }
    return name.find('.') != std::string::npos ? ValueKind::File : ValueKind::Nothing;
}

// The description on one line, without its asides in parentheses ("(default 1)") and cut at its
// first semicolon, so that a completion menu shows what the option is, not all the help says of it.
std::string SummaryOf(const std::string& description) {
    std::string text;
    int depth = 0;  // of the parentheses around the character
    for (char c : description) {
        if (c == '(') ++depth;
        if (depth == 0 && c != ';') {
            if (c == '\n') c = ' ';
            if (c != ' ' || (!text.empty() && text.back() != ' ')) text += c;
        }
        if (c == ')' && depth > 0) --depth;
        if (c == ';' && depth == 0) break;
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == ':' || text.back() == ',')) text.pop_back();
    // A space left before a comma where an aside was cut out.
    for (size_t at = text.find(" ,"); at != std::string::npos; at = text.find(" ,", at)) text.erase(at, 1);
    return text;
}

std::string ValueNameOf(const CLI::Option& option) {
    if (!option.get_option_text().empty()) return option.get_option_text();
    const std::string type = option.get_type_name();
    return type.substr(0, type.find(':'));  // the validators' descriptions follow after a colon
}

CommandModel ModelOf(const CLI::App& app, bool top) {
    CommandModel command;
    command.Name = app.get_name();
    command.Summary = SummaryOf(app.get_description());
    for (const CLI::Option* option : app.get_options()) {
        if (option->get_group().empty()) continue;
        if (option->get_positional() && option->get_lnames().empty() && option->get_snames().empty()) {
            command.Arguments.push_back({option->get_name(), KindOfValue(option->get_name())});
            command.LastArgumentRepeats = option->get_expected_max() > 1;
            continue;
        }
        OptionModel model;
        for (const std::string& name : option->get_snames()) model.Names.push_back("-" + name);
        for (const std::string& name : option->get_lnames()) model.Names.push_back("--" + name);
        model.Summary = SummaryOf(option->get_description());
        if (option->get_type_size() != 0) {
            model.ValueName = ValueNameOf(*option);
            model.Kind = KindOfValue(model.ValueName);
            model.Repeats = option->get_expected_max() > 1 ||
                            option->get_multi_option_policy() == CLI::MultiOptionPolicy::TakeAll;
        }
        command.Options.push_back(std::move(model));
    }
    if (top) {
        for (const CLI::App* sub :
             app.get_subcommands([](const CLI::App* c) { return !c->get_group().empty(); })) {
            command.Commands.push_back(ModelOf(*sub, false));
        }
    }
    return command;
}

std::string Joined(const std::vector<std::string>& words, const std::string& separator) {
    std::string out;
    for (const std::string& word : words) out += (out.empty() ? "" : separator) + word;
    return out;
}

// Text inside a single-quoted shell word: ' ends the quote, so it becomes '\'' (bash, zsh).
std::string SingleQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// ---- bash ------------------------------------------------------------------------------------------

// The bash lines that fill COMPREPLY with the completions of a value of `kind` for the word $cur.
std::string BashValueReply(ValueKind kind) {
    switch (kind) {
        case ValueKind::File:
            return "compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")";
        case ValueKind::Folder:
            return "compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -d -- \"$cur\")";
        case ValueKind::Nothing:
            break;
    }
    return ":";
}

// The case label of a command and a word: "/--world" at the top, "info/--keep-rle" below.
std::string BashKey(const CommandModel& top, const CommandModel& command, const std::string& word) {
    return (&command == &top ? std::string() : command.Name) + "/" + word;
}

std::string BashScript(const CommandModel& top) {
    std::string function = "_" + top.Name;
    std::replace(function.begin(), function.end(), '-', '_');
    std::vector<const CommandModel*> commands{&top};
    for (const CommandModel& c : top.Commands) commands.push_back(&c);

    std::vector<std::string> valueOptions, commandNames;
    std::string valueCases, optionCases, argumentCases;
    for (const CommandModel* command : commands) {
        std::vector<std::string> names;
        for (const OptionModel& option : command->Options) {
            for (const std::string& name : option.Names) {
                names.push_back(name);
                if (option.ValueName.empty()) continue;
                valueOptions.push_back(BashKey(top, *command, name));
                if (option.Kind == ValueKind::Nothing) continue;
                valueCases +=
                    "        " + BashKey(top, *command, name) + ") " + BashValueReply(option.Kind) + " ;;\n";
            }
        }
        optionCases +=
            "        " + BashKey(top, *command, "") + ") words=" + SingleQuoted(Joined(names, " ")) + " ;;\n";
        for (size_t i = 0; i < command->Arguments.size(); ++i) {
            if (command->Arguments[i].Kind == ValueKind::Nothing) continue;
            const bool last = i + 1 == command->Arguments.size();
            const std::string index = last && command->LastArgumentRepeats ? "*" : std::to_string(i);
            argumentCases += "    " + BashKey(top, *command, index) + ") " +
                             BashValueReply(command->Arguments[i].Kind) + " ;;\n";
        }
    }
    for (const CommandModel& c : top.Commands) commandNames.push_back("/" + c.Name);

    std::string s;
    s += "# bash completion of " + top.Name + ", made by `" + top.Name +
         " --shell-completion bash` from its own command line\n";
    s += function + "() {\n";
    s += "    local cur=${COMP_WORDS[COMP_CWORD]} command= value= argument=0 word i words\n";
    s +=
        "    # The words before the cursor: the command, the option whose value comes next, the arguments.\n";
    s += "    for ((i = 1; i < COMP_CWORD; i++)); do\n";
    s += "        word=${COMP_WORDS[i]}\n";
    s += "        if [[ -n $value ]]; then\n";
    s += "            [[ $word == = ]] || value=  # --name=VALUE comes as the three words --name = VALUE\n";
    s += "            continue\n";
    s += "        fi\n";
    s += "        case \"$command/$word\" in\n";
    if (!valueOptions.empty()) s += "        " + Joined(valueOptions, " | ") + ") value=$word ;;\n";
    if (!commandNames.empty())
        s += "        " + Joined(commandNames, " | ") + ") command=$word argument=0 ;;\n";
    s += "        */-*) ;;\n";
    s += "        *) argument=$((argument + 1)) ;;\n";
    s += "        esac\n";
    s += "    done\n";
    s += "    [[ $cur == = ]] && cur=\n";
    s += "    COMPREPLY=()\n";
    s += "    if [[ -n $value ]]; then\n";
    if (!valueCases.empty()) {
        s += "        case \"$command/$value\" in\n";
        s += valueCases;
        s += "        esac\n";
    }
    s += "        return 0\n";
    s += "    fi\n";
    s += "    if [[ $cur == -* ]]; then\n";
    s += "        case \"$command/\" in\n";
    s += optionCases;
    s += "        esac\n";
    s += "        mapfile -t COMPREPLY < <(compgen -W \"$words\" -- \"$cur\")\n";
    s += "        return 0\n";
    s += "    fi\n";
    if (!top.Commands.empty()) {
        std::vector<std::string> names;
        for (const CommandModel& c : top.Commands) names.push_back(c.Name);
        s += "    if [[ -z $command ]]; then\n";
        s += "        mapfile -t COMPREPLY < <(compgen -W " + SingleQuoted(Joined(names, " ")) +
             " -- \"$cur\")\n";
        s += "        return 0\n";
        s += "    fi\n";
    }
    if (!argumentCases.empty()) {
        s += "    case \"$command/$argument\" in\n";
        s += argumentCases;
        s += "    esac\n";
    }
    s += "    return 0\n";
    s += "}\n";
    s += "complete -F " + function + " " + top.Name + "\n";
    return s;
}

// ---- zsh -------------------------------------------------------------------------------------------

// Text inside the [...] of an _arguments item, whose brackets and backslashes need escaping.
std::string ZshBracketText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '[' || c == ']' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// The action of an _arguments item after the value's message.
std::string ZshAction(ValueKind kind) {
    switch (kind) {
        case ValueKind::File:
            return "_files";
        case ValueKind::Folder:
            return "_files -/";
        case ValueKind::Nothing:
            break;
    }
    return " ";
}

// A value's message in an _arguments item: a colon would end it.
std::string ZshMessage(std::string name) {
    std::replace(name.begin(), name.end(), ':', ' ');
    return name;
}

// The _arguments items of a command's options and arguments, one per line, each a shell word.
std::vector<std::string> ZshSpecs(const CommandModel& command) {
    std::vector<std::string> specs;
    for (const OptionModel& option : command.Options) {
        // Names of one option exclude each other, unless the option repeats.
        const std::string exclusion = option.Repeats            ? "*"
                                      : option.Names.size() > 1 ? "(" + Joined(option.Names, " ") + ")"
                                                                : "";
        for (const std::string& name : option.Names) {
            std::string item = exclusion + name;
            if (!option.ValueName.empty()) item += name.starts_with("--") ? "=" : "+";
            item += "[" + ZshBracketText(option.Summary) + "]";
            if (!option.ValueName.empty())
                item += ":" + ZshMessage(option.ValueName) + ":" + ZshAction(option.Kind);
            specs.push_back(SingleQuoted(item));
        }
    }
    for (size_t i = 0; i < command.Arguments.size(); ++i) {
        const bool repeats = i + 1 == command.Arguments.size() && command.LastArgumentRepeats;
        specs.push_back(SingleQuoted((repeats ? std::string("*") : std::to_string(i + 1)) + ":" +
                                     ZshMessage(command.Arguments[i].Name) + ":" +
                                     ZshAction(command.Arguments[i].Kind)));
    }
    return specs;
}

std::string ZshArguments(const std::vector<std::string>& specs, const std::string& indent, bool withState) {
    std::string s = indent + "_arguments" + (withState ? " -C" : "") + " -s -S";
    for (const std::string& item : specs) s += " \\\n" + indent + "    " + item;
    return s + "\n";
}

std::string ZshScript(const CommandModel& top) {
    std::string function = "_" + top.Name;
    std::replace(function.begin(), function.end(), '-', '_');
    std::string s = "#compdef " + top.Name + "\n";
    s += "# zsh completion of " + top.Name + ", made by `" + top.Name +
         " --shell-completion zsh` from its own command line\n\n";
    s += function + "() {\n";
    if (top.Commands.empty()) {
        s += ZshArguments(ZshSpecs(top), "    ", false);
    } else {
        s += "    local curcontext=$curcontext state line\n";
        s += "    typeset -A opt_args\n";
        std::vector<std::string> specs = ZshSpecs(top);
        specs.push_back("'1:command:->command'");
        specs.push_back("'*::argument:->argument'");
        s += ZshArguments(specs, "    ", true);
        s += "    case $state in\n";
        s += "    command)\n";
        s += "        local -a commands=(\n";
        for (const CommandModel& c : top.Commands)
            s += "            " + SingleQuoted(c.Name + ":" + c.Summary) + "\n";
        s += "        )\n";
        s += "        _describe command commands\n";
        s += "        ;;\n";
        s += "    argument)\n";
        s += "        case $line[1] in\n";
        for (const CommandModel& c : top.Commands) {
            s += "        " + c.Name + ")\n";
            s += ZshArguments(ZshSpecs(c), "            ", false);
            s += "            ;;\n";
        }
        s += "        esac\n";
        s += "        ;;\n";
        s += "    esac\n";
    }
    s += "}\n\n";
    s += function + " \"$@\"\n";
    return s;
}

// ---- fish ------------------------------------------------------------------------------------------

// A single-quoted fish word: backslash and quote are escaped inside it.
std::string FishQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

std::string FishOption(const OptionModel& option) {
    std::string s;
    for (const std::string& name : option.Names) {
        // -l names a long option (--name), -s a one-letter one (-n).
        s += name.starts_with("--") ? " -l " + name.substr(2) : " -s " + name.substr(1);
    }
    if (!option.ValueName.empty()) {
        switch (option.Kind) {
            case ValueKind::File:
                s += " -r -F";
                break;
            case ValueKind::Folder:
                s += " -x -a '(__fish_complete_directories)'";
                break;
            case ValueKind::Nothing:
                s += " -x";
                break;
        }
    }
    return s + " -d " + FishQuoted(option.Summary);
}

// What a command's arguments complete to, as arguments to `complete`: fish cannot tell one argument
// from the next, so the kind of the first file or folder argument serves them all (orb-world's
// cluster FILE S K offers file names for S and K too). Empty when none is a file or folder.
std::string FishArguments(const CommandModel& command) {
    for (const ArgumentModel& argument : command.Arguments) {
        if (argument.Kind == ValueKind::File) return " -F";
        if (argument.Kind == ValueKind::Folder) return " -a '(__fish_complete_directories)'";
    }
    return {};
}

std::string FishScript(const CommandModel& top) {
    const std::string head = "complete -c " + top.Name;
    std::string s = "# fish completion of " + top.Name + ", made by `" + top.Name +
                    " --shell-completion fish` from its own command line\n";
    // No file names unless an argument or option value is a file.
    s += head + " -f\n";
    const std::string atTop = top.Commands.empty() ? "" : " -n __fish_use_subcommand";
    for (const OptionModel& option : top.Options) s += head + atTop + FishOption(option) + "\n";
    if (const std::string arguments = FishArguments(top); !arguments.empty())
        s += head + atTop + arguments + "\n";
    for (const CommandModel& c : top.Commands) {
        s += head + atTop + " -a " + c.Name + " -d " + FishQuoted(c.Summary) + "\n";
    }
    for (const CommandModel& c : top.Commands) {
        const std::string within = head + " -n " + FishQuoted("__fish_seen_subcommand_from " + c.Name);
        for (const OptionModel& option : c.Options) s += within + FishOption(option) + "\n";
        if (const std::string arguments = FishArguments(c); !arguments.empty())
            s += within + arguments + "\n";
    }
    return s;
}

}  // namespace

std::string ShellCompletionScript(const CLI::App& app, const std::string& shell) {
    const CommandModel top = ModelOf(app, true);
    if (shell == "bash") return BashScript(top);
    if (shell == "zsh") return ZshScript(top);
    if (shell == "fish") return FishScript(top);
    return {};
}

}  // namespace orb
