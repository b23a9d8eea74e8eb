// Changing the instrument: network, purge, laser, pump, set points.

#include "commands.h"
#include "numbers.h"

namespace tarno_cli {

namespace {

int network(Context& context) {
    const std::vector<std::string>& args = context.options.arguments;
    // Catches input such as "network show x", which would otherwise fall through to the less exact
    // message about 'show' or 'set'.
    if (args.size() > 1 && args[0] == "show") throw UsageError("'network show' takes no arguments");
    if (args.empty() || args == std::vector<std::string>{"show"}) {
        // Stops "network --dhcp 1", where 'set' was forgotten, from printing the settings and
        // silently ignoring the option.
        if (!context.options.values.empty())
            throw UsageError("'network show' takes no options (see tarno network --help)");
        char address[TARNO_TEXT_CAPACITY] = {}, gateway[TARNO_TEXT_CAPACITY] = {},
             dns[TARNO_TEXT_CAPACITY] = {};
        int32_t dhcp = 0;
        // The four reads come before any printing, so a failure in one of them leaves no partial
        // record on the output.
        context.check(TARNO_GetIPAddress(context.handle(), address), "TARNO_GetIPAddress");
        context.check(TARNO_GetIPGateway(context.handle(), gateway), "TARNO_GetIPGateway");
        context.check(TARNO_GetIPDNS(context.handle(), dns), "TARNO_GetIPDNS");
        context.check(TARNO_GetDHCPStatus(context.handle(), &dhcp), "TARNO_GetDHCPStatus");
        context.print(Record()
                          .text("address", address)
                          .text("gateway", gateway)
                          .text("dns", dns)
                          .integer("dhcp", dhcp));
        return kExitOk;
    }
    if (args != std::vector<std::string>{"set"}) throw UsageError("'network' takes 'show' or 'set'");
    const auto dhcp = context.options.value("--dhcp");
    // Parsed ahead of the setters, so a bad --dhcp value changes nothing on the instrument. The 0
    // for an absent option is only a filler: the setter below runs only if the option was given.
    const int32_t dhcpValue = dhcp ? static_cast<int32_t>(parseWhole(*dhcp, "--dhcp", 0, 1)) : 0;
    const auto address = context.options.value("--address");
    const auto gateway = context.options.value("--gateway");
    const auto dns = context.options.value("--dns");
    // Tests whether the options are present, not their values, so "--dhcp 0" alone counts as a
    // change.
    if (!address && !gateway && !dns && !dhcp) {
        throw UsageError("'network set' needs --address, --gateway, --dns or --dhcp");
    }
    // The settings go out one at a time with no rollback. If the gateway call fails, the address
    // has already been sent, while the DNS and DHCP settings are not.
    if (address) context.check(TARNO_SetIPAddress(context.handle(), address->c_str()), "TARNO_SetIPAddress");
    if (gateway) context.check(TARNO_SetIPGateway(context.handle(), gateway->c_str()), "TARNO_SetIPGateway");
    if (dns) context.check(TARNO_SetIPDNS(context.handle(), dns->c_str()), "TARNO_SetIPDNS");
    if (dhcp) context.check(TARNO_SetDHCPStatus(context.handle(), dhcpValue), "TARNO_SetDHCPStatus");
    return kExitOk;
}

int purge(Context& context) {
    const std::vector<std::string>& args = context.options.arguments;
    if (args.size() == 1 && args[0] == "stop") {
        context.check(TARNO_StopPurge(context.handle()), "TARNO_StopPurge");
        return kExitOk;
    }
    if (args.size() == 4 && args[0] == "start") {
        static const char* const names[] = {"FLOW", "PRESSURE", "PUMP"};
        int32_t values[3];
        // args[0] is the word 'start', hence the offset: "purge start 10 20 30" fills values with
        // 10, 20 and 30. All three are parsed before the handle is requested, so a bad number
        // starts nothing; the names array must keep the same order for the error to point at the
        // right one.
        for (int i = 0; i < 3; ++i) values[i] = parseInt32(args[i + 1], names[i]);
        context.check(TARNO_StartPurge(context.handle(), values[0], values[1], values[2]),
                      "TARNO_StartPurge");
        return kExitOk;
    }
    // Reached for an unknown word and also for a wrong number of values, such as "purge start 10".
    throw UsageError("usage: tarno purge start FLOW PRESSURE PUMP | tarno purge stop");
}

int laser(Context& context) {
    const std::vector<std::string>& args = context.options.arguments;
    if (args.size() == 1 && args[0] == "stop") {
        context.check(TARNO_StopLaser(context.handle()), "TARNO_StopLaser");
        return kExitOk;
    }
    if (args.size() == 2 && args[0] == "start") {
        // Parsed before the handle is requested, so a malformed value is rejected without opening
        // the instrument.
        const float value = parseFloat(args[1], "VALUE");
        context.check(TARNO_StartLaser(context.handle(), value), "TARNO_StartLaser");
        return kExitOk;
    }
    throw UsageError("usage: tarno laser start VALUE | tarno laser stop");
}

int pump(Context& context) {
    // arguments(1) throws unless there is exactly one argument, so index 0 exists. The two set
    // point commands below rely on the same check.
    const uint32_t speed = parseUint32(context.arguments(1)[0], "SPEED");
    context.check(TARNO_SetPumpSpeed(context.handle(), speed), "TARNO_SetPumpSpeed");
    return kExitOk;
}

int pressure(Context& context) {
    const float value = parseFloat(context.arguments(1)[0], "PRESSURE");
    context.check(TARNO_SetPressure(context.handle(), value), "TARNO_SetPressure");
    return kExitOk;
}

int flow(Context& context) {
    const float value = parseFloat(context.arguments(1)[0], "FLOW");
    context.check(TARNO_SetFlow(context.handle(), value), "TARNO_SetFlow");
    return kExitOk;
}

}  // namespace

// Rows that end at the function keep the empty default for options, so they declare none of their
// own.
std::vector<CommandSpec> settingCommands() {
    return {
        {"network", "network [show] | network set [--address A] [--gateway G] [--dns D] [--dhcp 0|1]",
         "show or change the network settings",
         "  Texts are passed to the instrument unchanged (the instrument may expect\n"
         "  commas between the numbers, for example --address 192,168,0,5,24).\n",
         network, "--address --gateway --dns --dhcp"},
        {"purge", "purge start FLOW PRESSURE PUMP | purge stop", "start or stop purging", "", purge},
        {"laser", "laser start VALUE | laser stop", "start or stop the laser", "", laser},
        {"pump", "pump SPEED", "set the pump speed", "", pump},
        {"pressure", "pressure VALUE", "set the pressure set point", "", pressure},
        {"flow", "flow VALUE", "set the flow set point", "", flow},
    };
}

}  // namespace tarno_cli
