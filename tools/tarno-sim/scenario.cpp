/*
 * Turns the JSON text of a scenario into checked rules and then plays them against the command
 * lines of a connection. Loading reads the file in chunks, parses it, and has a RuleReader check
 * each entry in two steps, first every field by itself and then the fields together, stopping at
 * the first error. Playing walks the rules in file order for each line, with counts held per
 * connection, while the rules themselves are shared and only read. The decisions handed out point
 * into the scenario, so it must outlive them and stay unchanged.
 */
#include "scenario.h"

#include <cmath>
#include <fstream>
#include <iterator>

#include "json.h"

namespace tarno_sim {

namespace {

// The error messages below spell these limits out as text, so a changed value needs its message
// changed too.
constexpr size_t kLargestFile = size_t{1} << 20;
constexpr double kLongestSeconds = 3600;
constexpr double kShortestPeriod = 0.01;

using json::Value;

// Checks one entry of the rules list and fills a Rule from it. It keeps references to name and
// error, so it must not outlive them; parseScenario makes a fresh one for each entry.
class RuleReader {
public:
    RuleReader(const std::string& name, size_t index, std::string& error)
        : name_(name), where_("rules[" + std::to_string(index) + "]"), error_(error) {}

    bool read(const Value& object, Rule& rule) {
        rule.line = object.line;
        if (object.kind != Value::Kind::Object) return fail(object, "", "must be an object");
        // One slot per known field, null when the field is absent. The checks then run in the
        // order of Field, not of the file, and if a name comes twice the later value counts.
        const Value* given[kFieldCount] = {};
        for (size_t k = 0; k < object.names.size(); ++k) {
            const int field = fieldIndex(object.names[k]);
            if (field < 0) return fail(object.items[k], "", "unknown field \"" + object.names[k] + "\"");
            given[field] = &object.items[k];
        }
        // Has to come before combine, which reads text and number without looking at the kind
        // again.
        for (int field = 0; field < kFieldCount; ++field) {
            if (given[field] && !checkKind(field, *given[field])) return false;
        }
        return combine(object, given, rule);
    }

private:
    // The values index kNames and the given array, so both lists must keep the same order, with
    // kFieldCount last.
    enum Field {
        Comment,
        Command,
        Prefix,
        Every,
        Occurrence,
        Uses,
        Reply,
        Refuse,
        NoReply,
        Delay,
        Close,
        Reset,
        Send,
        kFieldCount
    };
    static constexpr const char* kNames[kFieldCount] = {
        "comment", "command",  "prefix", "every", "occurrence", "uses", "reply",
        "refuse",  "no_reply", "delay",  "close", "reset",      "send"};

    static int fieldIndex(const std::string& name) {
        for (int field = 0; field < kFieldCount; ++field) {
            if (name == kNames[field]) return field;
        }
        return -1;
    }

    // Always returns false, so that a check can report and leave in one statement. An empty field
    // names the rule as a whole, as in "rules[2]: must be an object".
    bool fail(const Value& at, const std::string& field, const std::string& what) {
        error_ = name_ + ":" + std::to_string(at.line) + ": " + where_ + (field.empty() ? "" : "." + field) +
                 ": " + what;
        return false;
    }
    bool fail(const Value& at, int field, const std::string& what) { return fail(at, kNames[field], what); }

    bool checkKind(int field, const Value& value) {
        switch (field) {
            case Comment:
            case Command:
            case Prefix:
            case Reply:
            case Refuse:
            case Send:
                if (value.kind != Value::Kind::String) return fail(value, field, "must be a string");
                if (field != Comment && value.text.find_first_of("\r\n") != std::string::npos)
                    return fail(value, field, "must not contain CR or LF (each text is one line)");
                // Looks at position 0 only, so "ERROR" alone passes and " ERROR" with a leading
                // space does not.
                if (field == Refuse && value.text.rfind("ERROR", 0) != 0)
                    return fail(value, field, "must start with ERROR (use reply for other texts)");
                return true;
            case Every:
                // The negated comparison also turns away NaN. The lower bound of 0.01 s is 10 ms,
                // so a period never rounds to zero.
                if (value.kind != Value::Kind::Number || !(value.number >= kShortestPeriod) ||
                    value.number > kLongestSeconds)
                    return fail(value, field, "must be a number of seconds from 0.01 to 3600");
                return true;
            case Delay:
                if (value.kind != Value::Kind::Number || !(value.number >= 0) ||
                    value.number > kLongestSeconds)
                    return fail(value, field, "must be a number of seconds from 0 to 3600");
                return true;
            case Occurrence:
            case Uses:
                // Up to 1e15 a double holds every whole number exactly, so the later cast to
                // uint64_t loses nothing.
                if (value.kind != Value::Kind::Number || value.number < 1 || value.number > 1e15 ||
                    std::floor(value.number) != value.number)
                    return fail(value, field, "must be a whole number from 1");
                return true;
            case NoReply:
            case Reset:
                // An explicit false is refused as well; combine can therefore take the mere
                // presence of the field as a yes.
                if (value.kind != Value::Kind::Boolean || !value.boolean)
                    return fail(value, field, "must be true");
                return true;
            case Close:
                if (value.kind != Value::Kind::String || (value.text != "after" && value.text != "instead"))
                    return fail(value, field, "must be \"after\" or \"instead\"");
                return true;
        }
        return true;
    }

    // Rounds to the nearest millisecond: 2.5 becomes 2500 and 0.0004 becomes 0. Truncating could
    // lose a millisecond when the product falls just under a whole number.
    static std::chrono::milliseconds seconds(const Value& value) {
        return std::chrono::milliseconds(static_cast<int64_t>(std::llround(value.number * 1000)));
    }

    // The fields that go together, each conflict named by its second field.
    bool combine(const Value& object, const Value* const* given, Rule& rule) {
        // Exactly one of these must be given. With both command and prefix, the error stands at
        // prefix and says it cannot go with command.
        const int matches[] = {Command, Prefix, Every};
        int match = -1;
        for (int field : matches) {
            if (!given[field]) continue;
            if (match >= 0) return fail(*given[field], field, std::string("cannot go with ") + kNames[match]);
            match = field;
        }
        if (match < 0) return fail(object, "", "needs command, prefix or every");
        const int answers[] = {Reply, Refuse, NoReply, Close, Reset};
        int answer = -1;
        for (int field : answers) {
            // Close "after" only adds an ending and may join a reply, a refusal or no_reply;
            // "instead" takes the place of the answer and so competes with them.
            if (!given[field] || (field == Close && given[field]->text == "after")) continue;
            if (answer >= 0)
                return fail(*given[field], field, std::string("cannot go with ") + kNames[answer]);
            answer = field;
        }
        // The loop above passes over close "after", so its clash with reset has to be caught here.
        if (given[Reset] && given[Close]) return fail(*given[Reset], Reset, "cannot go with close");
        if (given[Send]) {
            for (int field : {Reply, Refuse, NoReply, Close, Reset}) {
                if (given[field])
                    return fail(*given[field], field,
                                "cannot go with send (a send rule leaves the answer alone)");
            }
        } else if (match == Every) {
            // An every rule is tied to no command line, so there is no answer it could change.
            return fail(*given[Every], Every, "needs send");
        } else if (answer < 0 && !given[Delay] && !given[Close]) {
            return fail(object, "",
                        "does nothing: give reply, refuse, no_reply, delay, close, reset or send");
        }
        if (match == Every) {
            if (given[Occurrence]) return fail(*given[Occurrence], Occurrence, "cannot go with every");
            if (given[Delay]) return fail(*given[Delay], Delay, "cannot go with every");
        }

        rule.match = match == Command  ? Rule::Match::Command
                     : match == Prefix ? Rule::Match::Prefix
                                       : Rule::Match::Every;
        if (match == Every) {
            rule.period = seconds(*given[Every]);
        } else {
            rule.command = given[match]->text;
        }
        if (given[Occurrence]) rule.occurrence = static_cast<uint64_t>(given[Occurrence]->number);
        if (given[Uses]) rule.uses = static_cast<uint64_t>(given[Uses]->number);
        if (given[Delay]) rule.delay = seconds(*given[Delay]);
        // Returns early, leaving answer at Instrument and end at Stay.
        if (given[Send]) {
            rule.sends = true;
            rule.text = given[Send]->text;
            return true;
        }
        if (given[Reply] || given[Refuse]) {
            rule.answer = Rule::Answer::Text;
            rule.text = (given[Reply] ? given[Reply] : given[Refuse])->text;
        }
        if (given[NoReply]) rule.answer = Rule::Answer::Nothing;
        // Follows the answer fields because "after" keeps the answer set above: no_reply with
        // close "after" gives Nothing and Close.
        if (given[Close]) {
            rule.end = Rule::End::Close;
            if (given[Close]->text == "instead") rule.answer = Rule::Answer::Nothing;
        }
        if (given[Reset]) {
            rule.end = Rule::End::Reset;
            rule.answer = Rule::Answer::Nothing;
        }
        return true;
    }

    const std::string& name_;
    const std::string where_;
    std::string& error_;
};

// Accepts both kinds of slash: "runs/errors.json" gives "errors.json", and a path without one
// comes back whole.
std::string fileName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Old rules are dropped only once the top level is in order. A bad entry leaves the rules before
// it in scenario, so the result is for use only when this returns true. An empty list is valid.
bool parseScenario(const std::string& text, const std::string& name, Scenario& scenario, std::string& error) {
    Value document;
    if (!json::parse(text, document, error)) {
        error = name + ":" + error.substr(5);  // "line N: ..." as "NAME:N: ..."
        return false;
    }
    const auto topLevel = [&](const Value& at, const std::string& what) {
        error = name + ":" + std::to_string(at.line) + ": " + what;
        return false;
    };
    if (document.kind != Value::Kind::Object)
        return topLevel(document, "the file must be an object with a list \"rules\"");
    const Value* rules = nullptr;
    for (size_t k = 0; k < document.names.size(); ++k) {
        if (document.names[k] == "rules") {
            rules = &document.items[k];
        } else if (document.names[k] == "comment") {
            if (document.items[k].kind != Value::Kind::String)
                return topLevel(document.items[k], "comment: must be a string");
        } else {
            return topLevel(document.items[k], "unknown field \"" + document.names[k] + "\"");
        }
    }
    if (!rules) return topLevel(document, "the file must be an object with a list \"rules\"");
    if (rules->kind != Value::Kind::Array) return topLevel(*rules, "rules: must be a list of objects");
    scenario.rules.clear();
    for (size_t k = 0; k < rules->items.size(); ++k) {
        Rule rule;
        if (!RuleReader(name, k, error).read(rules->items[k], rule)) return false;
        scenario.rules.push_back(rule);
    }
    return true;
}

bool loadScenario(const std::string& path, Scenario& scenario, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot be read";
        return false;
    }
    std::string text;
    char buffer[65536];
    // The last, short chunk makes read fail yet still has a gcount above 0, so it is appended
    // before the loop ends. Checking the size per chunk keeps a huge file from being read whole.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        text.append(buffer, static_cast<size_t>(file.gcount()));
        if (text.size() > kLargestFile) {
            error = path + ": larger than 1 MiB";
            return false;
        }
    }
    // Tells a real read error from the end of the file, which also stops the loop.
    if (file.bad()) {
        error = path + ": cannot be read";
        return false;
    }
    return parseScenario(text, fileName(path), scenario, error);
}

// Both count lists get one zero per rule, so rules added to the scenario later would have no
// counts.
ScenarioPlay::ScenarioPlay(const Scenario& scenario)
    : scenario_(scenario), seen_(scenario.rules.size()), used_(scenario.rules.size()) {}

ScenarioPlay::Decision ScenarioPlay::decide(const std::string& line) {
    Decision decision;
    for (size_t k = 0; k < scenario_.rules.size(); ++k) {
        const Rule& rule = scenario_.rules[k];
        if (rule.match == Rule::Match::Every) continue;
        // The comparison is case-sensitive. An empty prefix matches every line, an empty command
        // only an empty line.
        const bool matches =
            rule.match == Rule::Match::Command ? line == rule.command : line.rfind(rule.command, 0) == 0;
        if (!matches) continue;
        // Counted before the tests below, so occurrence refers to matching lines even when another
        // rule answers them.
        ++seen_[k];
        if (rule.occurrence != 0 && seen_[k] != rule.occurrence) continue;
        if (rule.uses != 0 && used_[k] >= rule.uses) continue;
        // A rule passed over here spends none of its uses. Given two rules for the same command
        // with uses 1 each, the first answers line one and the second line two. Had the second
        // asked for occurrence 1, it would never act, since its count is already 2 by then.
        if (!rule.sends && decision.answer) continue;
        ++used_[k];
        if (rule.sends) {
            decision.sends.push_back(&rule);
        } else {
            decision.answer = &rule;
        }
    }
    return decision;
}

// Keeps file order. decide skips these rules, so their entries in seen_ and used_ stay at zero.
std::vector<const Rule*> ScenarioPlay::periodic() const {
    std::vector<const Rule*> rules;
    for (const Rule& rule : scenario_.rules) {
        if (rule.match == Rule::Match::Every) rules.push_back(&rule);
    }
    return rules;
}

}  // namespace tarno_sim
