/*
 * Renders records as a table, CSV or JSON and writes them out. The Record methods append fields
 * with a numeric mark, which later decides quoting in JSON and alignment in stream tables.
 * printRecord lays out one record on its own, while RecordStream prints a row per call and
 * remembers the column widths and whether it has started. Both build the whole text first, with
 * each name and text value escaped for its format, and pass it to writeOut, which flushes it or
 * throws.
 */
#include "output.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tarno_cli {

Record& Record::text(std::string name, std::string value) {
    fields.push_back({std::move(name), std::move(value), false});
    return *this;
}

Record& Record::number(std::string name, std::string value) {
    fields.push_back({std::move(name), std::move(value), true});
    return *this;
}

Record& Record::integer(std::string name, long long value) {
    return number(std::move(name), std::to_string(value));
}

std::string floatText(float value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char buffer[64];
    // to_chars ignores the locale and gives the fewest digits that restore the same float, such as
    // "0.1" for 0.1f. It writes no terminator, so the string is built up to result.ptr; the
    // shortest form of a float fits easily in the buffer.
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

Record& Record::real(std::string name, float value) {
    // JSON has no literal for nan or infinity, so these become text fields and are written in
    // quotes.
    if (!std::isfinite(value)) return text(std::move(name), floatText(value));
    return number(std::move(name), floatText(value));
}

void writeOut(std::FILE* out, const std::string& text) {
    // Cleared so that a zero after a failure means no cause was recorded, and the message falls
    // back to "write error".
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // fwrite may only fill the buffer, so a full disk often shows up first in fflush. ferror also
    // catches a failure left on the stream by an earlier printf.
    if (!written || std::fflush(out) != 0 || std::ferror(out)) {
        // Saved at once, because the calls that follow may change errno.
        const int error = errno;
        std::clearerr(out);
        throw WriteFailed(std::string("cannot write the output: ") +
                          (error ? std::strerror(error) : "write error"));
    }
}

namespace {

// The length of the well-formed UTF-8 sequence that starts at text[at], or 0.
size_t utf8Length(const std::string& text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xbf;  // the range of the second byte
    // 0xc0 and 0xc1 are left out because they could only begin overlong forms. They end in the
    // last branch, as do stray continuation bytes and anything above 0xf4.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;   // no overlong forms
        if (lead == 0xed) high = 0x9f;  // no surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    // The length test comes first so that a sequence cut off by the end of the text is refused
    // before its missing bytes are read. The second byte has the narrowed range: e0 80 80 fails
    // because 0x80 is below 0xa0.
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xbf) return 0;
    }
    return length;
}

std::string unicodeEscape(unsigned char c) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", c);
    return escape;
}

}  // namespace

// Bytes that are not UTF-8 are written as the code points of the same
// numbers (\u00ff), so that the output stays valid JSON.
std::string jsonQuoted(const std::string& text) {
    std::string quoted = "\"";
    for (size_t at = 0; at < text.size(); ++at) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c >= 0x80) {
            const size_t length = utf8Length(text, at);
            if (length == 0) {
                // Only this one byte is used up, so the next one is examined afresh and may start
                // a valid sequence.
                quoted += unicodeEscape(c);
            } else {
                quoted.append(text, at, length);
                // The loop's own ++at supplies the last step: for the two bytes c3 a9 this adds 1
                // and the loop adds 1 more.
                at += length - 1;
            }
            continue;
        }
        switch (c) {
            case '"':
                quoted += "\\\"";
                break;
            case '\\':
                quoted += "\\\\";
                break;
            case '\n':
                quoted += "\\n";
                break;
            case '\r':
                quoted += "\\r";
                break;
            case '\t':
                quoted += "\\t";
                break;
            default:
                quoted += c < 0x20 ? unicodeEscape(c) : std::string(1, static_cast<char>(c));
        }
    }
    return quoted + "\"";
}

// Line breaks fall under the control characters and so force quotes. Inside them a quote is
// doubled: a"b becomes "a""b".
std::string csvQuoted(const std::string& text) {
    const bool plain = std::none_of(text.begin(), text.end(), [](unsigned char c) {
        return c == ',' || c == '"' || c < 0x20 || c == 0x7f;
    });
    if (plain) return text;
    std::string quoted = "\"";
    for (char c : text) quoted += (c == '"') ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string tableText(const std::string& text) {
    std::string shown;
    for (unsigned char c : text) {
        // Doubling the backslash keeps the output unambiguous: a real escape character shows as
        // \x1b, while those four characters typed as text show as \\x1b.
        if (c == '\\') {
            shown += "\\\\";
        } else if (c < 0x20 || c == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            shown += escape;
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

namespace {

std::string jsonObject(const Record& record) {
    std::string object = "{";
    for (size_t i = 0; i < record.fields.size(); ++i) {
        const Record::Field& field = record.fields[i];
        if (i > 0) object += ", ";
        // A numeric value goes in as it stands, so the text given to Record::number must already
        // be a valid JSON number.
        object += jsonQuoted(field.name) + ": " + (field.numeric ? field.value : jsonQuoted(field.value));
    }
    return object + "}";
}

// The names of record's fields as one CSV line.
std::string csvHeader(const Record& record) {
    std::string header;
    for (size_t i = 0; i < record.fields.size(); ++i)
        header += (i ? "," : "") + csvQuoted(record.fields[i].name);
    return header + "\n";
}

}  // namespace

void printRecord(const Record& record, Format format, std::FILE* out) {
    std::string text;
    switch (format) {
        case Format::Json:
            text = jsonObject(record) + "\n";
            break;
        case Format::Csv:
            text = "name,value\n";
            for (const Record::Field& field : record.fields) {
                text += csvQuoted(field.name) + "," + csvQuoted(field.value) + "\n";
            }
            break;
        case Format::Table: {
            size_t width = 0;
            for (const Record::Field& field : record.fields)
                width = std::max(width, tableText(field.name).size());
            for (const Record::Field& field : record.fields) {
                const std::string name = tableText(field.name);
                // The width is measured on escaped names, as printed, and two spaces separate the
                // columns. With a longest name of 6, a name of 2 is followed by 6 - 2 + 2 = 6
                // spaces.
                text += name + std::string(width - name.size() + 2, ' ') + tableText(field.value) + "\n";
            }
            break;
        }
    }
    writeOut(out, text);
}

static std::string trimmedRight(std::string text) {
    // For text that is empty or all spaces the search returns npos, and npos + 1 wraps to 0, so
    // everything is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// One table cell: numbers right-aligned, texts left-aligned, in the column's
// width.
std::string RecordStream::cell(const Record::Field& field, size_t column, bool header) const {
    const std::string text = tableText(header ? field.name : field.value);
    // A column that the first record did not have gets width 0 and no padding. Text wider than its
    // column is not cut but pushes the rest of the row to the right.
    const size_t width = column < widths_.size() ? widths_[column] : 0;
    const std::string padding(width > text.size() ? width - text.size() : 0, ' ');
    return (column ? "  " : "") + (field.numeric ? padding + text : text + padding);
}

bool RecordStream::finish(const Record& columns) {
    // Only CSV needs this line; an empty table or JSON stream prints nothing.
    if (!started_ && format_ == Format::Csv) writeOut(out_, csvHeader(columns));
    return started_;
}

void RecordStream::print(const Record& record) {
    std::string text;
    switch (format_) {
        case Format::Json:
            text = jsonObject(record) + "\n";
            break;
        case Format::Csv: {
            // The header comes from the first record alone and later names are not compared with
            // it, so a caller must pass the same fields in the same order each time.
            if (!started_) text = csvHeader(record);
            for (size_t i = 0; i < record.fields.size(); ++i) {
                text += (i ? "," : "") + csvQuoted(record.fields[i].value);
            }
            text += "\n";
            break;
        }
        case Format::Table: {
            if (!started_) {
                std::string header;
                for (const Record::Field& field : record.fields) {
                    // Rows are printed as they arrive, so the widths are fixed here for the whole
                    // stream. The minimum of 6 leaves room for later, longer values: name "n" with
                    // value "12" gets 6. They must be set before cell() is called for the header.
                    widths_.push_back(std::max<size_t>(tableText(field.name).size(),
                                                       std::max<size_t>(tableText(field.value).size(), 6)));
                }
                for (size_t i = 0; i < record.fields.size(); ++i) header += cell(record.fields[i], i, true);
                text = trimmedRight(header) + "\n";
            }
            std::string row;
            for (size_t i = 0; i < record.fields.size(); ++i) row += cell(record.fields[i], i, false);
            text += trimmedRight(row) + "\n";
            break;
        }
    }
    // Set before the write, so the header counts as printed even if writeOut throws.
    started_ = true;
    writeOut(out_, text);
}

}  // namespace tarno_cli
