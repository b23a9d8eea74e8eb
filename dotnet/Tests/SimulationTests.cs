namespace Tarno.Tests
{
    // The in-process simulated instrument (after Library.Init(true)).
    internal static class SimulationTests
    {
        public static TestGroup Create()
        {
            return new TestGroup("simulation")
                .Add("three simulated instruments are listed", Listed)
                .Add("identity, configuration and readings", Readings)
                .Add("data records count up", Data)
                .Add("any serial number opens; a simulated instrument takes no TCP time-out", OpenAndTimeout)
                .Add("unanswered command throws ReplyTimeoutException", Unanswered);
        }

        private static void Listed()
        {
            var expected = new[] {
                new[] { "TS0001", "0x40&0x60&Tarno&Mervalin&Com1&COM" },
                new[] { "TS0002", "0x57&0x3c&Tarno&Mervalin&Com2&COM" },
                new[] { "TS0003", "0x17&0x35&Tarno&Mervalin&Com3&COM" },
            };
            var list = Library.ListInstruments();
            Check.Equal(expected.Length, list.Count, "instruments");
            for (int i = 0; i < list.Count; ++i)
            {
                Check.Equal(expected[i][0], list[i].Serial, "id " + i);
                Check.Equal(expected[i][1], list[i].Description, "description " + i);
            }
        }

        private static void Readings()
        {
            using (var instrument = Instrument.OpenSocket("simulated", 0))
            {
                Expect.SimulatedInfo(instrument.Info());
                Expect.SimulatedConfig(instrument);
                Expect.SimulatedReadings(instrument);
            }
        }

        private static void Data()
        {
            using (var instrument = Instrument.OpenSocket("simulated", 0))
            {
                Expect.SimulatedData(instrument.FetchData(), 1);
                Expect.SimulatedData(instrument.FetchData(), 2);
            }
        }

        private static void OpenAndTimeout()
        {
            using (var instrument = Instrument.OpenSerial("no such port"))
                Expect.SimulatedInfo(instrument.Info());
            using (var instrument = Instrument.OpenSocket("simulated", 0))
            {
                var e = Check.Throws<ExchangeException>(() => instrument.SetTcpTimeout(1000), "SetTcpTimeout(1000)");
                Check.Equal("TARNO_SetTCPTimeout", e.Function, "Function");
                Check.Equal(0, e.Failures.Count, "failure texts");
            }
        }

        // The simulator does not answer "MEASure:ISDAta?": the library's 20 s time-out.
        private static void Unanswered()
        {
            using (var instrument = Instrument.OpenSocket("simulated", 0))
            {
                var e = Check.Throws<ReplyTimeoutException>(() => instrument.IsData(), "IsData()");
                Check.Equal("TARNO_IsData", e.Function, "Function");
                Check.Equal("TARNO_IsData failed (-1): no reply within 20 s", e.Message, "message");
            }
        }
    }
}
