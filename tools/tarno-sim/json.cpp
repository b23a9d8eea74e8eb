/*
 * Reads a JSON text by recursive descent into a tree of Values. A single Reader moves one position
 * through the text, each parse function starting at the first character of its construct and
 * leaving the position just after it. The first mistake stores a message with the current line,
 * and the false result passes straight up through every caller to parse().
 */
#include "json.h"

#include <cstdint>
#include <cstdlib>

namespace tarno_sim::json {

namespace {

class Reader {
public:
    // Only a reference to the text is kept, so the text must outlive the reader.
    explicit Reader(const std::string& text) : text_(text) {}

    // Exactly one value is accepted, with blanks around it: "1 2" is refused at the 2, and an
    // empty text fails in parseValue as a missing value.
    bool document(Value& value) {
        skipBlanks();
        if (!parseValue(value, 0)) return false;
        skipBlanks();
        if (at_ < text_.size()) return fail("unexpected text after the end of the document");
        return true;
    }

    const std::string& error() const { return error_; }

private:
    bool fail(const std::string& what) {
        error_ = "line " + std::to_string(line_) + ": " + what;
        return false;
    }

    void skipBlanks() {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '\n') {
                // The one place where lines are counted. That is enough, because a raw line break
                // inside a string is refused as a control character.
                ++line_;
            } else if (c != ' ' && c != '\t' && c != '\r') {
                return;
            }
            ++at_;
        }
    }

    // Takes c when it comes next.
    bool take(char c) {
        if (at_ >= text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }

    // Does not look at what follows the word: "truex" passes here, and the caller then fails on
    // the x.
    bool literal(const char* word) {
        for (size_t k = 0; word[k] != '\0'; ++k) {
            if (at_ + k >= text_.size() || text_[at_ + k] != word[k]) return fail("unknown word");
        }
        at_ += std::char_traits<char>::length(word);
        return true;
    }

    // value must be freshly made, since the branches fill in only what differs from the defaults
    // and lists are appended to. Callers skip blanks first, so that value.line is the line the
    // value starts on.
    bool parseValue(Value& value, int depth) {
        // The document is at depth 0, so 64 nested lists are accepted if the innermost is empty;
        // anything inside that one would be at depth 64 and is refused.
        if (depth >= kDeepest) return fail("nested too deeply");
        value.line = line_;
        if (at_ >= text_.size()) return fail("a value is missing at the end of the file");
        const char c = text_[at_];
        switch (c) {
            case '{':
                return parseObject(value, depth);
            case '[':
                return parseArray(value, depth);
            case '"':
                value.kind = Value::Kind::String;
                return parseString(value.text);
            case 't':
                value.kind = Value::Kind::Boolean;
                value.boolean = true;
                return literal("true");
            case 'f':
                // boolean is already false in a fresh Value.
                value.kind = Value::Kind::Boolean;
                return literal("false");
            case 'n':
                value.kind = Value::Kind::Null;
                return literal("null");
            default:
                if (c == '-' || (c >= '0' && c <= '9')) {
                    value.kind = Value::Kind::Number;
                    return parseNumber(value.number);
                }
                return fail(std::string("unexpected character '") + c + "'");
        }
    }

    bool parseObject(Value& value, int depth) {
        value.kind = Value::Kind::Object;
        ++at_;
        skipBlanks();
        // An empty object ends here only. After a comma a name is required, so {"a":1,} is
        // refused.
        if (take('}')) return true;
        while (true) {
            skipBlanks();
            if (at_ >= text_.size() || text_[at_] != '"') return fail("expected a field name in quotes");
            std::string name;
            if (!parseString(name)) return false;
            for (const std::string& known : value.names) {
                if (known == name) return fail("field \"" + name + "\" given twice");
            }
            skipBlanks();
            if (!take(':')) return fail("expected ':' after \"" + name + "\"");
            skipBlanks();
            // Both lists grow together: names[k] belongs to items[k].
            value.names.push_back(name);
            value.items.emplace_back();
            // The reference to the last item stays valid during the call, because the nested parse
            // adds only to that item's own lists, not to this one.
            if (!parseValue(value.items.back(), depth + 1)) return false;
            skipBlanks();
            if (take(',')) continue;
            if (take('}')) return true;
            return fail("expected ',' or '}'");
        }
    }

    bool parseArray(Value& value, int depth) {
        value.kind = Value::Kind::Array;
        ++at_;
        skipBlanks();
        if (take(']')) return true;
        while (true) {
            skipBlanks();
            value.items.emplace_back();
            // After a comma a value must follow: in [1,] the closing bracket reaches parseValue
            // and is refused as an unexpected character.
            if (!parseValue(value.items.back(), depth + 1)) return false;
            skipBlanks();
            if (take(',')) continue;
            if (take(']')) return true;
            return fail("expected ',' or ']'");
        }
    }

    // Reads exactly four digits, starting after the u, and leaves the position behind them. For
    // 00e9 the code goes 0, 0, 14, then 14 * 16 + 9 = 233.
    bool hexDigits(uint32_t& code) {
        code = 0;
        for (int k = 0; k < 4; ++k, ++at_) {
            if (at_ >= text_.size()) return fail("incomplete \\u escape");
            const char c = text_[at_];
            uint32_t digit;
            if (c >= '0' && c <= '9') {
                digit = static_cast<uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                digit = static_cast<uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                digit = static_cast<uint32_t>(c - 'A' + 10);
            } else {
                return fail("bad \\u escape");
            }
            code = code * 16 + digit;
        }
        return true;
    }

    // The first byte tells the length and each further byte carries six bits: 0xE9 becomes C3 A9,
    // and 0x20AC becomes E2 82 AC. Surrogates never get here, as parseString has refused or
    // combined them.
    static void appendUtf8(std::string& out, uint32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // Appends the decoded text to out, so out must come in empty. Used for field names as well as
    // for values.
    bool parseString(std::string& out) {
        ++at_;  // the opening quote
        while (true) {
            if (at_ >= text_.size()) return fail("unterminated string");
            const char c = text_[at_++];
            if (c == '"') return true;
            // Without the cast, bytes from 0x80 up would be negative where char is signed and be
            // taken for control characters. As it is, UTF-8 text is copied through unchanged.
            if (static_cast<unsigned char>(c) < 0x20) {
                --at_;
                return fail("control character in a string (write \\n, \\t, ...)");
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) return fail("unterminated string");
            const char escape = text_[at_++];
            switch (escape) {
                case '"':
                case '\\':
                case '/':
                    out += escape;
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    uint32_t code;
                    if (!hexDigits(code)) return false;
                    // A low half is taken only right after its high half, in the branch below, so
                    // one met here stands alone.
                    if (code >= 0xDC00 && code <= 0xDFFF) return fail("lone low surrogate in \\u escape");
                    if (code >= 0xD800 && code <= 0xDBFF) {
                        uint32_t low;
                        if (at_ + 1 >= text_.size() || text_[at_] != '\\' || text_[at_ + 1] != 'u')
                            return fail("high surrogate without its low half");
                        at_ += 2;
                        if (!hexDigits(low)) return false;
                        if (low < 0xDC00 || low > 0xDFFF) return fail("high surrogate without its low half");
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    }
                    appendUtf8(out, code);
                    break;
                }
                default:
                    return fail(std::string("unknown escape \\") + escape);
            }
        }
    }

    // False when there is not a single digit, which is how "1." and "1e" are refused.
    bool digits() {
        const size_t start = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
        return at_ > start;
    }

    // The JSON grammar checked here; the C library converts (the program
    // keeps the "C" locale, so the decimal point is a full stop).
    bool parseNumber(double& number) {
        const size_t start = at_;
        take('-');
        // A leading zero stands alone: of 012 only the 0 is taken, and the caller then fails on
        // the 1.
        if (!take('0') && !digits()) return fail("bad number");
        if (take('.') && !digits()) return fail("bad number");
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            ++at_;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
            if (!digits()) return fail("bad number");
        }
        // The copy holds just the checked characters, so strtod cannot read on into the text or
        // accept forms such as hex or "inf".
        number = std::strtod(text_.substr(start, at_ - start).c_str(), nullptr);
        return true;
    }

    const std::string& text_;
    size_t at_ = 0;
    int line_ = 1;
    std::string error_;
};

}  // namespace

bool parse(const std::string& text, Value& value, std::string& error) {
    Reader reader(text);
    // Clears whatever the caller's value held. After a failure it may hold the part read so far,
    // so use it only when the result is true.
    value = Value{};
    if (reader.document(value)) return true;
    error = reader.error();
    return false;
}

// Worded with an article to fit into a sentence. The switch has no default, so that compilers can
// warn when a new kind is not handled; the last return serves only values outside the enum.
const char* kindName(Value::Kind kind) {
    switch (kind) {
        case Value::Kind::Null:
            return "null";
        case Value::Kind::Boolean:
            return "true or false";
        case Value::Kind::Number:
            return "a number";
        case Value::Kind::String:
            return "a string";
        case Value::Kind::Array:
            return "a list";
        case Value::Kind::Object:
            return "an object";
    }
    return "?";
}

}  // namespace tarno_sim::json
