// Reading the instrument: list, info, status, warm-up, configuration,
// periphery, TEC readings.

#include <cstring>
#include <iterator>

#include "commands.h"
#include "interrupt.h"

namespace tarno_cli {

namespace {

// One item of a command that reads several: a failure is reported and the
// other items still read. False when it failed.
bool readItem(Context& context, int32_t result, const char* function) {
    // The instrument call has already run as the caller's argument; only its result arrives here.
    // On failure nothing is thrown, so the caller must note the false itself for its exit status.
    if (result == RESULT_OK) return true;
    reportFailure(CallFailed(function, result, drainFailureTexts(context.handle())));
    return false;
}

// Prints the items that were read; 1 when any failed.
int printItems(Context& context, const Record& record, bool failed) {
    // If every item failed the record has no fields, and nothing is printed beyond the failures
    // already reported.
    if (!record.fields.empty()) context.print(record);
    return failed ? kExitCallFailed : kExitOk;
}

int listInstruments(Context& context) {
    context.arguments(0);
    // Listing goes through a Library object and never asks the context for a handle, so it does
    // not open a session with an instrument.
    Library library(context.options.connection.simulate);
    std::vector<char> buffer(64 * 1024, '\0');
    // One byte less than the buffer is offered: 65535 of 65536. The last byte stays zero, so the
    // text is terminated even if the call fills all the space it was given.
    const int32_t count = TARNO_list(buffer.data(), static_cast<int32_t>(buffer.size() - 1));
    if (count < 0) throw CallFailed("TARNO_list", count, {});
    // "id,vid&pid&product&manufacturer&port&COM,..." in pairs.
    static const char* const kColumns[] = {"id", "vid", "pid", "product", "manufacturer", "port"};
    // The description's fields after the id; the COM name and any missing
    // field read as empty.
    const auto entry = [](const std::string& id, std::vector<std::string> parts) {
        // Forces exactly five parts, one for each column after the id. A sixth part, the COM name,
        // is dropped, and a description with only two parts gains three empty ones, so the loop
        // below never reads past the end.
        parts.resize(std::size(kColumns) - 1);
        Record record;
        record.text(kColumns[0], id);
        for (size_t column = 1; column < std::size(kColumns); ++column)
            record.text(kColumns[column], parts[column - 1]);
        return record;
    };
    const std::vector<std::string> tokens = splitAt(buffer.data(), ',');
    RecordStream stream(context.options.format);
    // Steps over id and description together. The bound i + 1 leaves out a last token without a
    // partner: five tokens give two rows, and an empty text gives none.
    for (size_t i = 0; i + 1 < tokens.size(); i += 2)
        stream.print(entry(tokens[i], splitAt(tokens[i + 1], '&')));
    // The blank entry has every column name with empty values, since with no instrument there is
    // no real row to take the names from.
    const bool printed = stream.finish(entry("", {}));
    // An empty list is not a failure: the notice goes to stderr, in table format only, and the
    // exit status is still kExitOk.
    if (!printed && context.options.format == Format::Table) std::fprintf(stderr, "no instrument found\n");
    return kExitOk;
}

int info(Context& context) {
    context.arguments(0);
    InfoRecord info;
    context.check(TARNO_Info(context.handle(), &info), "TARNO_Info");
    Record record;
    // Each field is passed with the size of its own array, so a text that fills the array without
    // a terminator still ends there.
    record.text("serial_number", fixedText(info.serial_number, sizeof info.serial_number))
        .text("production_string", fixedText(info.production_string, sizeof info.production_string))
        .text("manufacture_string", fixedText(info.manufacture_string, sizeof info.manufacture_string))
        .text("firmware_revision", fixedText(info.firmware_revision, sizeof info.firmware_revision))
        .text("hardware_revision", fixedText(info.hardware_revision, sizeof info.hardware_revision))
        .text("calibration_date", fixedText(info.calibration_date, sizeof info.calibration_date))
        .text("connection_status", fixedText(info.connection_status, sizeof info.connection_status))
        .text("warm_up_status", fixedText(info.warm_up_status, sizeof info.warm_up_status));
    context.print(record);
    return kExitOk;
}

int status(Context& context) {
    context.arguments(0);
    // One zeroed byte beyond TARNO_TEXT_CAPACITY keeps the text terminated even when it takes up
    // the whole capacity.
    char buffer[TARNO_TEXT_CAPACITY + 1] = {};
    context.check(TARNO_Status(context.handle(), buffer), "TARNO_Status");
    context.print(Record().text("status", buffer));
    return kExitOk;
}

int warmup(Context& context) {
    context.arguments(0);
    int32_t remaining = 0;
    if (context.options.flag("--wait")) {
        InterruptScope interruptScope("tarno: interrupted: no longer waiting\n",
                                      "tarno: interrupted again: quitting\n");
        remaining = waitForWarmup(context);
        // Asks for the interrupt itself instead of judging by the time left. An interrupted wait
        // prints no record, so a script never takes it for a result.
        if (interrupted()) return interruptExitStatus();
    } else {
        context.check(TARNO_WarmUp(context.handle(), &remaining), "TARNO_WarmUp");
    }
    // Only a negative time counts as warm; a reading of 0 still prints "no".
    context.print(
        Record().integer("warmup_remaining_s", remaining).text("warm", remaining < 0 ? "yes" : "no"));
    return kExitOk;
}

int skipWarmup(Context& context) {
    context.arguments(0);
    context.check(TARNO_SkipWarmup(context.handle()), "TARNO_SkipWarmup");
    return kExitOk;
}

int config(Context& context) {
    // Checked by hand because Context::arguments accepts only an exact count, while any number of
    // keys from one upward is valid here.
    if (context.options.arguments.empty()) throw UsageError("'config' needs at least one KEY");
    Record record;
    bool failed = false;
    for (const std::string& key : context.options.arguments) {
        // A fresh zeroed buffer for each key, so no text from the previous key can show up under
        // this one.
        char value[TARNO_TEXT_CAPACITY] = {};
        // The key becomes part of the function name, so that a reported failure tells which of
        // several keys it belongs to.
        const std::string function = "TARNO_GetConfig(\"" + key + "\")";
        if (readItem(context, TARNO_GetConfig(context.handle(), key.c_str(), value), function.c_str()))
            record.text(key, value);
        else
            failed = true;
    }
    return printItems(context, record, failed);
}

int periphery(Context& context) {
    context.arguments(0);
    PeripheryRecord p;
    context.check(TARNO_Periphery(context.handle(), &p), "TARNO_Periphery");
    Record record;
    record.text("State", fixedText(p.State, sizeof p.State))
        .integer("counter_sweep", p.counter_sweep)
        .integer("timestamp", p.timestamp)
        .real("setpoint_f", p.setpoint_f)
        .real("P_Pr_CTL", p.P_Pr_CTL)
        .real("S_Flow_CTL", p.S_Flow_CTL)
        .real("T_Flow_CTL", p.T_Flow_CTL)
        .real("T_Laser_TEC", p.T_Laser_TEC)
        .real("I_laser_TEC", p.I_laser_TEC)
        .real("T_Tube_TEC", p.T_Tube_TEC)
        .real("AH_ADM", p.AH_ADM)
        .real("T_ADM", p.T_ADM);
    context.print(record);
    return kExitOk;
}

int tec(Context& context) {
    // Ties the word typed by the user to the call that reads it and to the name shown in failures,
    // so a further controller needs one row here, plus its name in the default list and the error
    // text.
    struct Controller {
        const char* name;
        int32_t (*read)(TARNO_HANDLE, float*, float*);
        const char* function;
    };
    static const Controller controllers[] = {{"laser", TARNO_TEC_Laser, "TARNO_TEC_Laser"},
                                             {"adm", TARNO_TEC_Adm, "TARNO_TEC_Adm"},
                                             {"tube", TARNO_TEC_Tube, "TARNO_TEC_Tube"}};
    std::vector<std::string> names = context.options.arguments;
    if (names.empty()) names = {"laser", "adm", "tube"};
    std::vector<const Controller*> wanted;
    for (const std::string& name : names) {
        const Controller* found = nullptr;
        for (const Controller& controller : controllers) {
            if (name == controller.name) found = &controller;
        }
        // Every name is resolved before the first reading, so "tec laser foo" is refused as a
        // whole without opening the instrument.
        if (!found) throw UsageError("unknown TEC '" + name + "': laser, adm or tube");
        // The order typed and any repeats are kept: "tec tube laser tube" reads the tube twice.
        wanted.push_back(found);
    }
    Record record;
    bool failed = false;
    for (const Controller* controller : wanted) {
        float first = 0, second = 0;
        // A failed controller adds no fields but does not end the loop. If "adm" fails out of the
        // three, the record still holds laser_1, laser_2, tube_1 and tube_2, and the exit status
        // reports the failure.
        if (readItem(context, controller->read(context.handle(), &first, &second), controller->function)) {
            record.real(std::string(controller->name) + "_1", first)
                .real(std::string(controller->name) + "_2", second);
        } else {
            failed = true;
        }
    }
    return printItems(context, record, failed);
}

}  // namespace

// Of these rows only warmup declares an option of its own; the others leave that column at its
// empty default.
std::vector<CommandSpec> stateCommands() {
    return {
        {"list", "list", "list the attached instruments", "", listInstruments},
        {"info", "info", "show the instrument's identity", "", info},
        {"status", "status", "show the instrument's status text", "", status},
        {"warmup", "warmup [--wait]", "show the warm-up time left",
         "  --wait   wait until the warm-up is over, with a progress bar\n", warmup, "--wait"},
        {"skip-warmup", "skip-warmup", "end the warm-up early", "", skipWarmup},
        {"config", "config KEY...", "show configuration values", "", config},
        {"periphery", "periphery", "show the gas path and temperature readings", "", periphery},
        {"tec", "tec [laser|adm|tube]...", "show TEC readings (all three by default)", "", tec},
    };
}

}  // namespace tarno_cli
