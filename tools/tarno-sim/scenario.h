#pragma once

// Scenario files: rules applied to each connection's command lines before
// its simulated instrument sees them (README.md, "tarno-sim", describes the
// format). A Scenario is read once and shared by every connection; each
// connection keeps its own counts in a ScenarioPlay.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace tarno_sim {

struct Rule {
    // Which lines the rule acts on: the whole line, its start, or none (a
    // rule that sends an unasked line every period).
    enum class Match { Command, Prefix, Every };
    // Who answers: the simulated instrument, the rule's text, or nobody.
    enum class Answer { Instrument, Text, Nothing };
    // What follows the answer.
    enum class End { Stay, Close, Reset };

    Match match = Match::Command;
    std::string command;                  // Command, Prefix
    std::chrono::milliseconds period{0};  // Every
    uint64_t occurrence = 0;              // act on this matching line only; 0: on each
    uint64_t uses = 0;                    // act at most this often; 0: no limit

    // A send rule adds an unasked line (text) delay after the answer, or
    // every period, and leaves the answer alone.
    bool sends = false;
    Answer answer = Answer::Instrument;
    std::string text;  // the reply, the refusal, or the unasked line
    std::chrono::milliseconds delay{0};
    End end = End::Stay;
    int line = 0;  // where the rule starts in its file
};

struct Scenario {
    std::vector<Rule> rules;
};

// Reads a scenario file. On failure returns false with error naming the
// file, the line and the field, e.g. "errors.json:7: rules[2].delay: must be
// a number of seconds from 0 to 3600".
bool loadScenario(const std::string& path, Scenario& scenario, std::string& error);
// The same for a file's text; name stands for the file in messages.
bool parseScenario(const std::string& text, const std::string& name, Scenario& scenario, std::string& error);

// One connection's counts of a scenario's rules.
class ScenarioPlay {
public:
    explicit ScenarioPlay(const Scenario& scenario);

    struct Decision {
        const Rule* answer = nullptr;    // none: the instrument answers as usual
        std::vector<const Rule*> sends;  // unasked lines to add after the answer
    };
    // Counts the line for every rule that matches it and picks the rules that
    // act on it: the first answering rule, and every send rule.
    Decision decide(const std::string& line);
    // The rules that send every period.
    std::vector<const Rule*> periodic() const;

private:
    const Scenario& scenario_;
    std::vector<uint64_t> seen_;  // matching lines, per rule
    std::vector<uint64_t> used_;  // times acted, per rule
};

}  // namespace tarno_sim
