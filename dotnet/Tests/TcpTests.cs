using System;
using System.Linq;
using System.Net;
using System.Net.Sockets;
using System.Text;

namespace Tarno.Tests
{
    // Instruments over TCP: tarno-sim, alone and with scenarios that refuse,
    // keep silent or hang up, and scripted peers where a test needs the exact
    // bytes or the lines sent.
    internal static class TcpTests
    {
        private const string Refusal = "ERROR: not allowed";

        // Rules for every command line, one answer each.
        private static string Every(string answer)
        {
            return "{\"prefix\": \"\", " + answer + "}";
        }

        private static string Refusing(string text)
        {
            return SimServer.Rules(Every("\"refuse\": " + SimServer.Quote(text)));
        }

        private static readonly string HangingUp = SimServer.Rules(Every("\"close\": \"instead\""));

        public static TestGroup Create(SimServer sim)
        {
            return new TestGroup("tcp")
                .Add("identity, configuration and readings from tarno-sim", () => Readings(sim))
                .Add("data records from tarno-sim", () => Data(sim))
                .Add("network settings round trip", () => NetworkSettings(sim))
                .Add("command lines sent for each call", CommandLines)
                .Add("Cancel ends a call in progress on another thread", () => CancelInProgress(sim))
                .Add("IsCompleted and GetDhcpStatus are true for the reply 1 alone", () => Completion(sim))
                .Add("a refused reply throws RejectedException with the reply", () => Refused(sim))
                .Add("reply bytes that are not UTF-8 still come back as text", NonUtf8Replies)
                .Add("text replies up to the buffer capacity, longer ones refused", TextCapacity)
                .Add("record texts that fill their field have no terminator", () => FullRecordTexts(sim))
                .Add("a failed call takes its own failure text, not one another call left", () => OwnFailureText(sim))
                .Add("a failed call takes its text also when the instrument was disposed meanwhile", () => TextAfterDispose(sim))
                .Add("a silent instrument throws ExchangeException after the time-out", () => Silent(sim))
                .Add("an instrument that hangs up throws ExchangeException", () => HungUp(sim))
                .Add("line breaks and null arguments are refused before sending", LineBreaks)
                .Add("a disposed instrument throws ObjectDisposedException", Disposed)
                .Add("a forgotten instrument is closed by the finalizer", Forgotten)
                .Add("opening what is not there throws", OpenFails)
                .Add("the bare socket client sends and receives", SocketClient);
        }

        private static void Readings(SimServer sim)
        {
            using (var instrument = sim.Open())
            {
                Expect.SimulatedInfo(instrument.Info());
                Expect.SimulatedConfig(instrument);
                Expect.SimulatedReadings(instrument);
            }
        }

        private static void Data(SimServer sim)
        {
            using (var instrument = sim.Open())
            {
                var first = instrument.FetchData();
                var second = instrument.FetchData();
                Expect.SimulatedData(first, 1);
                Expect.SimulatedData(second, 2);
                Check.Equal(0L, first.Timestamp, "first Timestamp");
                Check.InRange(900, 5000, second.Timestamp, "second Timestamp");
            }
        }

        private static void NetworkSettings(SimServer sim)
        {
            using (var instrument = sim.Open())
            {
                instrument.SetIpAddress("10,0,0,5,24");
                instrument.SetIpGateway("10,0,0,1");
                instrument.SetIpDns("10,0,0,2");
                instrument.SetDhcpStatus(true);
            }
            using (var later = sim.Open())
            {
                Check.Equal("10.0.0.5/24", later.GetIpAddress(), "GetIpAddress()");
                Check.Equal("10.0.0.1", later.GetIpGateway(), "GetIpGateway()");
                Check.Equal("10.0.0.2", later.GetIpDns(), "GetIpDns()");
                Check.Equal(true, later.GetDhcpStatus(), "GetDhcpStatus()");
            }
        }

        // Each call and the line it must put on the wire; the parameter
        // records check field order and the C calling convention end to end.
        private static readonly Tuple<Action<Instrument>, string>[] Lines = {
            Case(i => i.Idle(), "MEASure:IDLE"),
            Case(i => i.TcpOpen(), "MEASure:TCP:OPEN"),
            Case(i => i.TcpClose(), "MEASure:TCP:CLOSE"),
            Case(i => i.QtfScan(new QtfScanParams(1.5f, 2, 3, 4, 5, 6, 7, -0.0004f, -9)), "MEASure:QTFScan 1.500,2.000,3.000,4.000,5.000,6.000,7.000,-0.000,-9"),
            Case(i => i.QtfScan(new QtfScanParams(p9: 3)), "MEASure:QTFScan 0.000,0.000,0.000,0.000,0.000,0.000,0.000,0.000,3"),
            Case(i => i.OnPeak(new OnPeakParams(1, 2.25f, 3, 4, 5, 6, 7, 8, 9, 10.5f)), "MEASure:ONPEak 1,2.250,3.000,4,5.000,6,7,8,9,10.500"),
            Case(i => i.PeakSweep(new PeakSweepParams(1, 2, 3, 4, 5, 6, 7, 8, 9, 10)), "MEASure:PEAKsweep 1.000,2.000,3,4,5,6.000,7.000,8.000,9.000,10"),
            Case(i => i.SweepLaser(new SweepLaserParams(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11)), "MEASure:SWEEPlaser 1.000000,2.000000,3,4.000000,5,6.000000,7,8.000000,9.000000,10.000000,11"),
            Case(i => i.SwitchPeak(2), "MEASure:SWITchpeak 2"),
            Case(i => i.AutoRange(true), "SYSTem:AUTOrange 1"),
            Case(i => i.AutoRange(false), "SYSTem:AUTOrange 0"),
            Case(i => i.SetPressure(400.25f), "SENSor:SETPressure 400.250"),
            Case(i => i.SetFlow(20), "SENSor:SETFlow 20.000000"),
            Case(i => i.SetIpAddress("10,0,0,5,24"), "SYSTem:NEWIp 10,0,0,5,24"),
            Case(i => i.SetIpGateway("10,0,0,1"), "SYSTem:NEWGw 10,0,0,1"),
            Case(i => i.SetIpDns("8,8,8,8"), "SYSTem:NEWDns 8,8,8,8"),
            Case(i => i.SetDhcpStatus(true), "SYSTem:NEWDhcp 1"),
            Case(i => i.SetDhcpStatus(false), "SYSTem:NEWDhcp 0"),
            Case(i => i.StartPurge(1, -2, 3), "SENSor:PURGe 1,-2,3"),
            Case(i => i.StopPurge(), "SENSor:DONTpurge"),
            Case(i => i.SystemOpen(), "SYSTEM:Open 2"),
            Case(i => i.Token(77), "SYSTem:TOKEn 77"),
            Case(i => i.SystemClose(), "SYSTEM:Close"),
            Case(i => i.StartLaser(1.5f), "SENSor:STARtlaser 1.500"),
            Case(i => i.StopLaser(), "SENSor:STOPlaser"),
            Case(i => i.SetPumpSpeed(4000000000u), "SENSor:PUMPspeed 4000000000"),
            Case(i => i.HeatEnable(true), "SENSor:HEATenable 1"),
            Case(i => i.HeatEnable(false), "SENSor:HEATenable 0"),
            Case(i => i.Stop(), "MEASure:STOP"),
            Case(i => i.SkipWarmup(), "SENSor:SKIPwarmup"),
        };

        private static Tuple<Action<Instrument>, string> Case(Action<Instrument> call, string line)
        {
            return Tuple.Create(call, line);
        }

        private static void CommandLines()
        {
            using (var fake = new FakeInstrument(line => "OK"))
            using (var instrument = Instrument.OpenSocket("127.0.0.1", fake.Port))
            {
                foreach (var c in Lines)
                    c.Item1(instrument);
                var sent = fake.Lines;
                Check.Equal(Lines.Length, sent.Length, "lines sent");
                for (int i = 0; i < sent.Length; ++i)
                    Check.Equal(Lines[i].Item2, sent[i], "line " + i);
            }
        }

        private static void Completion(SimServer sim)
        {
            var replies = new[] { "1", "0", "2", "-1" };
            var flags = new[] {
                Tuple.Create<string, Func<Instrument, bool>>("IsCompleted()", i => i.IsCompleted()),
                Tuple.Create<string, Func<Instrument, bool>>("GetDhcpStatus()", i => i.GetDhcpStatus()),
            };
            // The Nth command line of the connection gets replies[(N - 1) % 4].
            var rules = Enumerable.Range(1, flags.Length * replies.Length)
                            .Select(n => "{\"prefix\": \"\", \"occurrence\": " + n + ", \"reply\": " +
                                         SimServer.Quote(replies[(n - 1) % replies.Length]) + "}");
            using (var answering = sim.WithScenario(SimServer.Rules(rules.ToArray())))
            using (var instrument = answering.Open())
            {
                foreach (var flag in flags)
                    foreach (var reply in replies)
                        Check.Equal(reply == "1", flag.Item2(instrument), flag.Item1 + " for the reply " + reply);
            }
        }

        // Calls whose reply is checked, by name.
        private static readonly Tuple<string, Action<Instrument>>[] Queries = {
            Tuple.Create<string, Action<Instrument>>("TARNO_Idle", i => i.Idle()),
            Tuple.Create<string, Action<Instrument>>("TARNO_FetchData", i => i.FetchData()),
            Tuple.Create<string, Action<Instrument>>("TARNO_Info", i => i.Info()),
            Tuple.Create<string, Action<Instrument>>("TARNO_Periphery", i => i.Periphery()),
            Tuple.Create<string, Action<Instrument>>("TARNO_QFIT", i => i.Qfit()),
            Tuple.Create<string, Action<Instrument>>("TARNO_WarmUp", i => i.WarmUp()),
            Tuple.Create<string, Action<Instrument>>("TARNO_IsCompleted", i => i.IsCompleted()),
            Tuple.Create<string, Action<Instrument>>("TARNO_GetConfig", i => i.GetConfig("laserlimit")),
            Tuple.Create<string, Action<Instrument>>("TARNO_GetIPAddress", i => i.GetIpAddress()),
            Tuple.Create<string, Action<Instrument>>("TARNO_TEC_Tube", i => i.TecTube()),
            Tuple.Create<string, Action<Instrument>>("TARNO_TrackPeak", i => i.TrackPeak(1)),
            Tuple.Create<string, Action<Instrument>>("TARNO_IsData", i => i.IsData()),
            Tuple.Create<string, Action<Instrument>>("TARNO_GetIPGateway", i => i.GetIpGateway()),
            Tuple.Create<string, Action<Instrument>>("TARNO_GetIPDNS", i => i.GetIpDns()),
            Tuple.Create<string, Action<Instrument>>("TARNO_GetDHCPStatus", i => i.GetDhcpStatus()),
            Tuple.Create<string, Action<Instrument>>("TARNO_TEC_Laser", i => i.TecLaser()),
            Tuple.Create<string, Action<Instrument>>("TARNO_TEC_Adm", i => i.TecAdm()),
        };

        private static void Refused(SimServer sim)
        {
            using (var refusing = sim.WithScenario(Refusing(Refusal)))
            using (var instrument = refusing.Open())
            {
                foreach (var q in Queries)
                {
                    var e = Check.Throws<RejectedException>(() => q.Item2(instrument), q.Item1);
                    Check.Equal(-2, e.Code, q.Item1 + " Code");
                    Check.Equal(q.Item1, e.Function, q.Item1 + " Function");
                    Check.Equal(1, e.Failures.Count, q.Item1 + " failure texts");
                    Check.Contains("command execute failed. Received message is: " + Refusal, e.Failures[0],
                                   q.Item1 + " failure text");
                    Check.Contains(e.Failures[0], e.Message, q.Item1 + " message");
                }
                foreach (var c in Lines)
                {
                    var e = Check.Throws<RejectedException>(() => c.Item1(instrument), c.Item2);
                    Check.Equal(1, e.Failures.Count, c.Item2 + " failure texts");
                    Check.True(e.Failures[0].EndsWith(" command execute failed. Received message is: " + Refusal),
                               c.Item2 + " failure text: " + e.Failures[0]);
                }
                Check.Equal(Refusal, instrument.Status(), "Status() accepts any reply");
            }
        }

        // 0xB0 (a Latin-1 degree sign) alone is not UTF-8: it must not turn a
        // reply or a refusal into an exception of the text conversion.
        private static void NonUtf8Replies()
        {
            const string Info = "serial_number=TS\u00B01,a=b,a=c,a=d,a=e,a=f,a=g,a=h";
            Func<string, string> answer = line => {
                if (line == "SYSTem:CONFig? unit")
                    return "25\u00B0C";
                if (line == "SYSTEM:Info?")
                    return Info;
                if (line == "SYSTem:STATus?")
                    return "hot \u00B0";
                return "ERROR \u00B0";
            };
            using (var fake = new FakeInstrument(answer))
            using (var instrument = Instrument.OpenSocket("127.0.0.1", fake.Port))
            {
                var texts = new[] {
                    new { Call = "GetConfig(\"unit\")", Text = instrument.GetConfig("unit"), Start = "25", End = "C" },
                    new { Call = "Info().SerialNumber", Text = instrument.Info().SerialNumber, Start = "TS", End = "1" },
                    new { Call = "Status()", Text = instrument.Status(), Start = "hot ", End = "" },
                };
                foreach (var t in texts)
                {
                    Check.Equal(t.Start.Length + 1 + t.End.Length, t.Text.Length, t.Call + " length: " + t.Text);
                    Check.True(t.Text.StartsWith(t.Start) && t.Text.EndsWith(t.End), t.Call + ": " + t.Text);
                }
                var e = Check.Throws<RejectedException>(() => instrument.GetConfig("other"), "GetConfig(\"other\")");
                Check.Equal(1, e.Failures.Count, "failure texts of the refusal");
                const string Refusal = "GetConfig command execute failed. Received message is: ERROR ";
                Check.Equal(Refusal.Length + 1, e.Failures[0].Length, "failure text: " + e.Failures[0]);
                Check.True(e.Failures[0].StartsWith(Refusal), "failure text: " + e.Failures[0]);
            }
        }

        // The Get functions and GetConfig keep room for the zero, Status does not.
        private static void TextCapacity()
        {
            var cases = new[] {
                new { Call = "GetIpAddress()", Run = (Func<Instrument, string>)(i => i.GetIpAddress()), Fits = 1023, Prefix = "SYSTem:IP?" },
                new { Call = "GetIpDns()", Run = (Func<Instrument, string>)(i => i.GetIpDns()), Fits = 1023, Prefix = "SYSTem:DNS?" },
                new { Call = "GetConfig(\"k\")", Run = (Func<Instrument, string>)(i => i.GetConfig("k")), Fits = 1023, Prefix = "GetConfig" },
                new { Call = "Status()", Run = (Func<Instrument, string>)(i => i.Status()), Fits = 1024, Prefix = "Status" },
            };
            int length = 0;
            using (var fake = new FakeInstrument(line => new string('x', length)))
            using (var instrument = Instrument.OpenSocket("127.0.0.1", fake.Port))
            {
                foreach (var c in cases)
                {
                    length = c.Fits;
                    Check.Equal(new string('x', c.Fits), c.Run(instrument), c.Call + " of " + c.Fits + " bytes");
                    length = c.Fits + 1;
                    var e = Check.Throws<RejectedException>(() => c.Run(instrument), c.Call + " of " + length + " bytes");
                    Check.Equal(c.Prefix + " command execute failed. Received message is: " + new string('x', length),
                                string.Join("|", e.Failures), c.Call + " failure text");
                }
            }
        }

        private static void FullRecordTexts(SimServer sim)
        {
            string state = new string('s', 20), serial = new string('n', 64), status = new string('c', 16);
            string data = "state=" + state + string.Concat(Enumerable.Range(1, 25).Select(n => ",k=" + n));
            string info = "a=" + serial + ",a=p,a=m,a=f,a=h,a=d,a=" + status + ",a=w";
            string scenario = SimServer.Rules("{\"command\": \"MEASure:FETChdata?\", \"reply\": " + SimServer.Quote(data) + "}",
                                              Every("\"reply\": " + SimServer.Quote(info)));
            using (var answering = sim.WithScenario(scenario))
            using (var instrument = answering.Open())
            {
                var record = instrument.FetchData();
                Check.Equal(state, record.State, "State of 20 characters");
                Check.Equal(1, record.Counter, "Counter after it");
                Check.Equal(25, record.AuxStatus, "AuxStatus: field 25");
                var identity = instrument.Info();
                Check.Equal(serial, identity.SerialNumber, "SerialNumber of 64 characters");
                Check.Equal("p", identity.ProductionString, "ProductionString after it");
                Check.Equal(status, identity.ConnectionStatus, "ConnectionStatus of 16 characters");
                Check.Equal("w", identity.WarmUpStatus, "WarmUpStatus after it");
            }
        }

        // Another handle's refusal waits in the library's queue, as when calls
        // on several threads fail at the same moment.
        private static void OwnFailureText(SimServer sim)
        {
            using (var other = sim.WithScenario(Refusing("ERROR other")))
            using (var refusing = sim.WithScenario(Refusing(Refusal)))
            using (var hangingUp = sim.WithScenario(HangingUp))
            using (var otherHandle = NativeMethods.TARNO_open_socket("127.0.0.1", other.Port))
            using (var refused = refusing.Open())
            using (var failed = hangingUp.Open())
            {
                Check.Equal(NativeMethods.ResultRejected, NativeMethods.TARNO_Idle(otherHandle), "other handle's call");
                var rejected = Check.Throws<RejectedException>(() => refused.FetchData(), "FetchData()");
                Check.Equal("FetchData command execute failed. Received message is: " + Refusal,
                            string.Join("|", rejected.Failures), "FetchData() failure texts");
                var exchange = Check.Throws<ExchangeException>(() => failed.Idle(), "Idle() after hang-up");
                Check.Equal(1, exchange.Failures.Count, "Idle() failure texts: " + string.Join("|", exchange.Failures));
                Check.Contains("Communication error. Error code: ", exchange.Failures[0], "Idle() failure text");
                // The other call's text was queued first, and is gone with the queue.
                Check.Equal(-1, NativeMethods.TARNO_GetError(otherHandle.DangerousGetHandle(), new byte[1024], 1024),
                            "the queue is empty");
            }
        }

        // Another thread may dispose the instrument between a call's return and
        // the claim of its text; the text must not stay behind for later calls.
        private static void TextAfterDispose(SimServer sim)
        {
            using (var refusing = sim.WithScenario(Refusing(Refusal)))
            {
                var handle = NativeMethods.TARNO_open_socket("127.0.0.1", refusing.Port);
                Check.Equal(NativeMethods.ResultRejected, NativeMethods.TARNO_Idle(handle), "Idle on the handle");
                handle.Dispose();
                var text = OwnFailure.Take(handle);
                Check.Equal("MEASure:IDLE command execute failed. Received message is: " + Refusal,
                            text, "text taken after Dispose()");
            }
        }

        // Cancel from another thread ends the unanswered call at once; the
        // instrument stays usable.
        private static void CancelInProgress(SimServer sim)
        {
            // The first command line gets no reply, the later ones the simulator's.
            using (var once = sim.WithScenario(SimServer.Rules(Every("\"uses\": 1, \"no_reply\": true"))))
            using (var instrument = once.Open())
            {
                Exception thrown = null;
                var caller = new System.Threading.Thread(() => {
                    try
                    {
                        instrument.Idle();
                    }
                    catch (Exception failure)
                    {
                        thrown = failure;
                    }
                });
                caller.Start();
                System.Threading.Thread.Sleep(300);
                var cancelled = DateTime.UtcNow;
                instrument.Cancel();
                Check.True(caller.Join(TimeSpan.FromSeconds(5)), "the call returned");
                Check.True(DateTime.UtcNow - cancelled < TimeSpan.FromMilliseconds(500), "within half a second");
                var e = thrown as ExchangeException;
                Check.True(e != null, "ExchangeException: " + thrown);
                Check.Equal("Command cancelled", string.Join("|", e.Failures), "failure text");
                instrument.Idle();  // usable: its own "OK"
                Check.Equal("200", instrument.GetConfig("laserlimit"), "the reply after it");
            }
        }

        // A peer that never answers: the library's reply time-out, with an empty failure text.
        private static void Silent(SimServer sim)
        {
            using (var silent = sim.WithScenario(SimServer.Rules(Every("\"no_reply\": true"))))
            using (var instrument = silent.Open())
            {
                Check.Equal(TimeSpan.FromSeconds(20), instrument.Timeout, "default time-out");
                instrument.Timeout = TimeSpan.FromMilliseconds(300);
                var started = DateTime.UtcNow;
                var e = Check.Throws<ReplyTimeoutException>(() => instrument.Idle(), "Idle() unanswered");
                Check.True(DateTime.UtcNow - started < TimeSpan.FromSeconds(3), "ended at the time-out");
                Check.True(e is ExchangeException, "a ReplyTimeoutException is an ExchangeException");
                Check.Equal(-1, e.Code, "Code");
                Check.True(e.Failures.All(t => t.Length == 0), "failure texts: " + string.Join("|", e.Failures));
                Check.Equal("TARNO_Idle failed (-1): no reply within 0.3 s", e.Message, "message");
                Check.Throws<ArgumentOutOfRangeException>(() => instrument.Timeout = TimeSpan.Zero, "zero time-out");
                Check.Throws<ArgumentOutOfRangeException>(() => instrument.Timeout = TimeSpan.FromHours(2), "two hours");
                Check.Equal(TimeSpan.FromMilliseconds(300), instrument.Timeout, "time-out kept after a refusal");
                Check.Throws<ArgumentOutOfRangeException>(() => instrument.SetTcpTimeout(-1), "negative time-out");
                instrument.SetTcpTimeout(5000);
                instrument.SetTcpTimeout(0);
            }
        }

        private static void HungUp(SimServer sim)
        {
            using (var hangingUp = sim.WithScenario(HangingUp))
            using (var instrument = hangingUp.Open())
            {
                var e = Check.Throws<ExchangeException>(() => instrument.Info(), "Info() after hang-up");
                Check.Contains("Communication error", string.Join("|", e.Failures), "failure texts");
            }
        }

        private static void LineBreaks()
        {
            var calls = new Action<Instrument>[] {
                i => i.GetConfig("laserlimit\r\nMEASure:STOP"), i => i.GetConfig("a\n"), i => i.SetIpAddress("10,0,0,5\r"),
                i => i.SetIpGateway("\n10,0,0,1"), i => i.SetIpDns("8,8\r8,8"), i => i.GetConfig("cut\0short"),
            };
            using (var fake = new FakeInstrument(line => "OK"))
            using (var instrument = Instrument.OpenSocket("127.0.0.1", fake.Port))
            {
                for (int i = 0; i < calls.Length; ++i)
                    Check.Throws<ArgumentException>(() => calls[i](instrument), "bad text " + i);
                Check.Throws<ArgumentNullException>(() => instrument.GetConfig(null), "null key");
                Check.Throws<ArgumentNullException>(() => instrument.QtfScan(null), "null QtfScanParams");
                Check.Throws<ArgumentNullException>(() => instrument.OnPeak(null), "null OnPeakParams");
                Check.Throws<ArgumentNullException>(() => instrument.PeakSweep(null), "null PeakSweepParams");
                Check.Throws<ArgumentNullException>(() => instrument.SweepLaser(null), "null SweepLaserParams");
                instrument.Idle();
                Check.Equal("MEASure:IDLE", string.Join("|", fake.Lines), "lines sent");
            }
        }

        private static void Disposed()
        {
            using (var fake = new FakeInstrument(line => "OK"))
            {
                var instrument = Instrument.OpenSocket("127.0.0.1", fake.Port);
                instrument.Idle();
                Check.True(!instrument.IsDisposed, "open instrument reports disposed");
                instrument.Dispose();
                Check.True(instrument.IsDisposed, "IsDisposed after Dispose()");
                Check.True(fake.WaitForEnd(TimeSpan.FromSeconds(10)), "connection closed by Dispose()");
                foreach (var c in Lines)
                    Check.Throws<ObjectDisposedException>(() => c.Item1(instrument), "after Dispose(): " + c.Item2);
                foreach (var q in Queries)
                    Check.Throws<ObjectDisposedException>(() => q.Item2(instrument), "after Dispose(): " + q.Item1);
                instrument.Dispose();
                instrument = null;
                GC.Collect();  // the finalizer must not close the handle a second time
                GC.WaitForPendingFinalizers();
                Check.Equal(1, fake.Lines.Length, "lines sent");
            }
        }

        // On a thread of its own, so that no stack still refers to the instrument.
        private static void OpenAndForget(int port)
        {
            var thread = new System.Threading.Thread(() => Instrument.OpenSocket("127.0.0.1", port).Idle());
            thread.Start();
            thread.Join();
        }

        private static void Forgotten()
        {
            using (var fake = new FakeInstrument(line => "OK"))
            {
                OpenAndForget(fake.Port);
                GC.Collect();
                GC.WaitForPendingFinalizers();
                Check.True(fake.WaitForEnd(TimeSpan.FromSeconds(10)), "connection closed by the finalizer");
                Check.Equal("MEASure:IDLE", string.Join("|", fake.Lines), "lines sent");
            }
        }

        private static void OpenFails()
        {
            var listener = new TcpListener(IPAddress.Loopback, 0);
            listener.Start();
            int port = ((IPEndPoint)listener.LocalEndpoint).Port;
            listener.Stop();
            var e = Check.Throws<ExchangeException>(() => Instrument.OpenSocket("127.0.0.1", port), "OpenSocket()");
            Check.Contains("127.0.0.1:" + port, e.Message, "message");
            Check.Throws<ArgumentNullException>(() => Instrument.OpenSocket(null), "null host");
            var serial = Check.Throws<ExchangeException>(() => Instrument.OpenSerial("/dev/tarno-none"), "OpenSerial()");
            Check.Contains("/dev/tarno-none", serial.Message, "OpenSerial() message");
            Check.Throws<ArgumentException>(() => Instrument.OpenSerial("TS0001\r\n"), "serial number with CR LF");
            foreach (int bad in new[] { -1, 65536, int.MinValue })
            {
                Check.Throws<ArgumentOutOfRangeException>(() => Instrument.OpenSocket("127.0.0.1", bad), "port " + bad);
                Check.Throws<ArgumentOutOfRangeException>(() => Tarno.SocketClient.Connect("127.0.0.1", bad),
                                                          "SocketClient port " + bad);
            }
        }

        private static void SocketClient()
        {
            using (var fake = new FakeInstrument(line => line == "bye" ? FakeInstrument.Hangup : "got " + line))
            {
                var client = Tarno.SocketClient.Connect("127.0.0.1", fake.Port);
                byte[] ping = Encoding.ASCII.GetBytes("..ping\r\nbye\r\n");
                client.Send(ping, 2, 6);
                var buffer = new byte[64];
                var reply = new StringBuilder();
                while (!reply.ToString().EndsWith("\r\n"))
                {
                    int count = client.Receive(buffer, 3, 10);
                    Check.True(count > 0 && count <= 10, "Receive() gave " + count);
                    reply.Append(Encoding.ASCII.GetString(buffer, 3, count));
                }
                Check.Equal("got ping\r\n", reply.ToString(), "reply");
                client.Send(ping, 8, 5);
                Check.Equal(0, client.Receive(buffer, 0, buffer.Length), "Receive() after the peer closed");
                Check.Throws<ArgumentOutOfRangeException>(() => client.Send(ping, 10, 5), "range beyond the array");
                Check.Throws<ArgumentNullException>(() => client.Receive(null, 0, 1), "null buffer");
                client.Dispose();
                client.Dispose();
                Check.Throws<ObjectDisposedException>(() => client.Send(ping, 0, 1), "Send() after Dispose()");
                Check.Equal("ping|bye", string.Join("|", fake.Lines), "lines received");
            }
            var listener = new TcpListener(IPAddress.Loopback, 0);
            listener.Start();
            int port = ((IPEndPoint)listener.LocalEndpoint).Port;
            listener.Stop();
            Check.Throws<ExchangeException>(() => Tarno.SocketClient.Connect("127.0.0.1", port), "Connect() refused");
        }
    }
}
