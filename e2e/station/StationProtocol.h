#pragma once

// What a test and a writer station process say to each other, one line each way per command.
//
// Requests (blanks separate the words; lists are comma-separated, "-" for an empty one):
//   logon <log id> <password>                       the first line; the answer says whether it opened
//   sell <numbers> <amount cents> <games> <groups> <ways>
//   pay <serial>                                    the serial as printed, e.g. "0003 17"
//   approve <manager id> <password> <serial>        a manager's approval of a win, given through the
//                                                   game manager's console of this station
//   terminal <manager id> <password> <address>      a writer station's row at that address, made on
//                                                   the Terminal Configuration screen of the game
//                                                   manager's console of this station
//   void <serial>
//   drawer
//   quit
// Answers: four tab-separated fields, each with "\", tab and line break escaped:
//   <ok|no> <value> <messages> <detail>
// value: the sold serial, the log id that opened the station, or the new terminal's number;
// messages: every box the station showed, one per line; detail: what the screen said besides (the
// paid label, the drawer report's lines, one per line).
#include <string>
#include <vector>

namespace e2e::station {

inline std::string escapeField(const std::string &text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

inline std::string unescapeField(const std::string &text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return out;
}

struct Answer {
    bool ok = false;
    std::string value;
    std::string messages;
    std::string detail;
};

inline std::string formatAnswer(const Answer &answer)
{
    return std::string(answer.ok ? "ok" : "no") + '\t' + escapeField(answer.value) + '\t' +
           escapeField(answer.messages) + '\t' + escapeField(answer.detail);
}

inline Answer parseAnswer(const std::string &line)
{
    std::vector<std::string> fields;
    std::string field;
    for (const char c : line) {
        if (c == '\t') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    fields.push_back(field);
    fields.resize(4);
    return {fields[0] == "ok", unescapeField(fields[1]), unescapeField(fields[2]), unescapeField(fields[3])};
}

inline std::string joinList(const std::vector<int> &values)
{
    if (values.empty())
        return "-";
    std::string out;
    for (const int value : values)
        out += (out.empty() ? "" : ",") + std::to_string(value);
    return out;
}

// The numbers of a list as joinList wrote it; false for anything else.
inline bool splitList(const std::string &text, std::vector<int> &values)
{
    values.clear();
    if (text == "-")
        return true;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (item.empty() || item.size() > 6 || item.find_first_not_of("0123456789") != std::string::npos)
            return false;
        values.push_back(std::stoi(item));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return true;
}

} // namespace e2e::station
