/*
 * Parses the command line in one pass from left to right. WordReader takes a word, classes it as a
 * free argument, a long option or a group of letters, and looks options up in option_table. The
 * readers share the next_ cursor with the main loop, so an option that needs a value can consume
 * the following word before the loop sees it. Occurrences are recorded per option, and repetitions
 * are judged only after the last word. The first error ends the parse and is returned in place of
 * the words.
 */
#include "cli/word_parser.hpp"

#include <algorithm>
#include <cstddef>

#include "utf8.hpp"

namespace flatland::harness::detail {
namespace {

const OptionSpec* find_long(std::string_view name) {
    for (const OptionSpec& spec : option_table) {
        // An option may have no long name; the empty test keeps "--=x", whose name is empty, from
        // matching it.
        if (!spec.long_name.empty() && spec.long_name == name) {
            return &spec;
        }
    }
    return nullptr;
}

const OptionSpec* find_letter(std::string_view letter) {
    for (const OptionSpec& spec : option_table) {
        if (!spec.letter.empty() && spec.letter == letter) {
            return &spec;
        }
    }
    return nullptr;
}

// An unknown non-ASCII letter is named as the whole character; a stray byte as itself.
std::size_t letter_length(std::string_view letters) {
    // At least 1, so that read_letters shortens its input on each turn and its loop ends.
    return std::max<std::size_t>(first_utf8_sequence(letters).length, 1);
}

OptionError unrecognized(std::string_view name) {
    return {"Unrecognized option: '" + std::string(name) + "'"};
}

OptionError missing_value(std::string_view name) {
    return {"Argument to option '" + std::string(name) + "' missing"};
}

OptionError unexpected_value(std::string_view name) {
    return {"Option '" + std::string(name) + "' does not take an argument"};
}

// Holds views of the caller's words, which must outlive the reader; free arguments and values are
// stored as copies.
class WordReader {
  public:
    explicit WordReader(std::span<const std::string_view> arguments) : words_(arguments) {}

    std::optional<OptionError> read_all() {
        bool options_ended = false;
        while (next_ < words_.size()) {
            const std::string_view word = words_[next_++];
            // An empty word and a lone "-" are free arguments, as is everything after the first
            // "--", which itself is not kept.
            if (options_ended || word.size() < 2 || word.front() != '-') {
                parsed_.free_arguments.emplace_back(word);
            } else if (word == "--") {
                options_ended = true;
            } else if (word.starts_with("--")) {
                if (auto error = read_long(word.substr(2))) {
                    return error;
                }
            } else if (auto error = read_letters(word.substr(1))) {
                return error;
            }
        }
        // A repeated option is reported only when no other error was found, and in table order
        // rather than command-line order.
        return check_repetitions();
    }

    ParsedWords& parsed() noexcept { return parsed_; }

  private:
    std::optional<OptionError> read_long(std::string_view body) {
        // Only the first '=' splits, so "--name=a=b" has the value "a=b", and "--name=" has an
        // empty value, which is not the same as none.
        const std::size_t equals = body.find('=');
        const std::string_view name = body.substr(0, equals);
        std::optional<std::string> attached;
        if (equals != std::string_view::npos) {
            attached.emplace(body.substr(equals + 1));
        }
        const OptionSpec* spec = find_long(name);
        if (spec == nullptr) {
            return unrecognized(name);
        }
        switch (spec->value) {
            case ValueKind::Flag:
                if (attached) {
                    return unexpected_value(name);
                }
                // The entry has no value, but it makes has() true and counts as a repetition.
                record(*spec, std::nullopt);
                return std::nullopt;
            case ValueKind::Optional:
                // An optional value must be attached with '='; the next word is left to be read on
                // its own.
                record(*spec, std::move(attached));
                return std::nullopt;
            case ValueKind::Required:
                if (!attached) {
                    if (next_ == words_.size()) {
                        return missing_value(name);
                    }
                    // The next word is taken whatever it looks like, even "--" or one that starts
                    // with '-'.
                    attached.emplace(words_[next_++]);
                }
                record(*spec, std::move(attached));
                return std::nullopt;
        }
        return std::nullopt;
    }

    std::optional<OptionError> read_letters(std::string_view letters) {
        // If a is a flag and n takes a value, "-an4" records a, then n with "4", and "-an 4" gives
        // the same.
        while (!letters.empty()) {
            const std::string_view letter = letters.substr(0, letter_length(letters));
            letters.remove_prefix(letter.size());
            const OptionSpec* spec = find_letter(letter);
            if (spec == nullptr) {
                return unrecognized(letter);
            }
            if (spec->value == ValueKind::Flag) {
                record(*spec, std::nullopt);
                continue;
            }
            // A letter that takes a value consumes the rest of the word, or the next word.
            if (!letters.empty()) {
                // An '=' has no special meaning after a letter: "-n=4" gives the value "=4".
                record(*spec, std::string(letters));
            } else if (next_ < words_.size()) {
                record(*spec, std::string(words_[next_++]));
            } else {
                return missing_value(letter);
            }
            return std::nullopt;
        }
        return std::nullopt;
    }

    void record(const OptionSpec& spec, std::optional<std::string> value) {
        parsed_.occurrences[index_of(spec.id)].push_back(std::move(value));
    }

    std::optional<OptionError> check_repetitions() const {
        for (const OptionSpec& spec : option_table) {
            if (!spec.repeatable && parsed_.occurrences[index_of(spec.id)].size() > 1) {
                return OptionError{"Option '" + std::string(spec.display_name()) +
                                   "' given more than once"};
            }
        }
        return std::nullopt;
    }

    std::span<const std::string_view> words_;
    std::size_t next_ = 0;
    ParsedWords parsed_;
};

}  // namespace

std::variant<ParsedWords, OptionError> parse_words(std::span<const std::string_view> arguments) {
    WordReader reader(arguments);
    if (auto error = reader.read_all()) {
        return std::move(*error);
    }
    // parsed() refers into the local reader, so the move hands its vectors to the result instead
    // of copying them.
    return std::move(reader.parsed());
}

}  // namespace flatland::harness::detail
