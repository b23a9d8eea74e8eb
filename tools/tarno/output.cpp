#include "output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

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

Record& Record::real(std::string name, double value) {
    if (!std::isfinite(value))
        return text(std::move(name), std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf");
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
    // The tool runs in the C locale, so the decimal point is a full stop.
    return number(std::move(name), buffer);
}

std::string jsonQuoted(const std::string& text) {
    std::string quoted = "\"";
    for (unsigned char c : text) {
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
                if (c < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", c);
                    quoted += escape;
                } else {
                    quoted += static_cast<char>(c);
                }
        }
    }
    return quoted + "\"";
}

std::string csvQuoted(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) quoted += (c == '"') ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

namespace {

std::string jsonObject(const Record& record) {
    std::string object = "{";
    for (size_t i = 0; i < record.fields.size(); ++i) {
        const Record::Field& field = record.fields[i];
        if (i > 0) object += ", ";
        object += jsonQuoted(field.name) + ": " + (field.numeric ? field.value : jsonQuoted(field.value));
    }
    return object + "}";
}

}  // namespace

void printRecord(const Record& record, Format format, std::FILE* out) {
    switch (format) {
        case Format::Json:
            std::fprintf(out, "%s\n", jsonObject(record).c_str());
            break;
        case Format::Csv:
            std::fprintf(out, "name,value\n");
            for (const Record::Field& field : record.fields) {
                std::fprintf(out, "%s,%s\n", csvQuoted(field.name).c_str(), csvQuoted(field.value).c_str());
            }
            break;
        case Format::Table: {
            size_t width = 0;
            for (const Record::Field& field : record.fields) width = std::max(width, field.name.size());
            for (const Record::Field& field : record.fields) {
                std::fprintf(out, "%-*s  %s\n", static_cast<int>(width), field.name.c_str(),
                             field.value.c_str());
            }
            break;
        }
    }
    std::fflush(out);
}

static std::string trimmedRight(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// One table cell: numbers right-aligned, texts left-aligned, in the column's
// width.
std::string RecordStream::cell(const Record::Field& field, size_t column, bool header) const {
    const std::string& text = header ? field.name : field.value;
    const size_t width = column < widths_.size() ? widths_[column] : 0;
    const std::string padding(width > text.size() ? width - text.size() : 0, ' ');
    return (column ? "  " : "") + (field.numeric ? padding + text : text + padding);
}

void RecordStream::print(const Record& record) {
    switch (format_) {
        case Format::Json:
            std::fprintf(out_, "%s\n", jsonObject(record).c_str());
            break;
        case Format::Csv: {
            std::string line;
            if (!started_) {
                for (size_t i = 0; i < record.fields.size(); ++i) {
                    line += (i ? "," : "") + csvQuoted(record.fields[i].name);
                }
                std::fprintf(out_, "%s\n", line.c_str());
                line.clear();
            }
            for (size_t i = 0; i < record.fields.size(); ++i) {
                line += (i ? "," : "") + csvQuoted(record.fields[i].value);
            }
            std::fprintf(out_, "%s\n", line.c_str());
            break;
        }
        case Format::Table: {
            if (!started_) {
                std::string header;
                for (const Record::Field& field : record.fields) {
                    widths_.push_back(
                        std::max<size_t>(field.name.size(), std::max<size_t>(field.value.size(), 6)));
                }
                for (size_t i = 0; i < record.fields.size(); ++i) header += cell(record.fields[i], i, true);
                std::fprintf(out_, "%s\n", trimmedRight(header).c_str());
            }
            std::string row;
            for (size_t i = 0; i < record.fields.size(); ++i) row += cell(record.fields[i], i, false);
            std::fprintf(out_, "%s\n", trimmedRight(row).c_str());
            break;
        }
    }
    started_ = true;
    std::fflush(out_);
}

}  // namespace tarno_cli
