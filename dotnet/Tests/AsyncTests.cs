using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Linq;
using System.Reflection;
using System.Threading;
using System.Threading.Tasks;

namespace Tarno.Tests
{
    // The asynchronous forms of the instrument calls and their cancel.
    internal static class AsyncTests
    {
        public static TestGroup Create(SimServer sim)
        {
            return new TestGroup("async")
                .Add("every call has an async form that sends the same line and gives the same outcome", SameAsSync)
                .Add("cancelling ends an unanswered call at once; the next call gets its own reply", CancelUnanswered)
                .Add("a token cancelled before the call sends nothing", CancelledBefore)
                .Add("results and failures come back through the async forms", () => Outcomes(sim));
        }

        private static readonly string[] NotCalls = { "Dispose", "Cancel", "SetTcpTimeout" };

        // Each synchronous call and its async form.
        private static List<Tuple<MethodInfo, MethodInfo>> Pairs()
        {
            var methods = typeof(Instrument).GetMethods(BindingFlags.Instance | BindingFlags.Public | BindingFlags.DeclaredOnly)
                              .Where(m => !m.IsSpecialName && m.DeclaringType == typeof(Instrument))
                              .ToList();
            var pairs = new List<Tuple<MethodInfo, MethodInfo>>();
            foreach (var call in methods.Where(m => !m.Name.EndsWith("Async") && !NotCalls.Contains(m.Name)))
            {
                var parameters = call.GetParameters().Select(p => p.ParameterType).ToList();
                var async = methods.SingleOrDefault(m => m.Name == call.Name + "Async");
                Check.True(async != null, "no " + call.Name + "Async");
                var asyncParameters = async.GetParameters();
                Check.True(asyncParameters.Select(p => p.ParameterType).SequenceEqual(parameters.Concat(new[] { typeof(CancellationToken) })),
                           call.Name + "Async parameters");
                Check.True(asyncParameters.Last().IsOptional, call.Name + "Async token optional");
                Type expected = call.ReturnType == typeof(void) ? typeof(Task)
                                                                : typeof(Task<>).MakeGenericType(call.ReturnType);
                Check.Equal(expected, async.ReturnType, call.Name + "Async result");
                pairs.Add(Tuple.Create(call, async));
            }
            Check.Equal(methods.Count(m => m.Name.EndsWith("Async")), pairs.Count, "async forms without a call");
            Check.True(pairs.Count >= 40, "calls found: " + pairs.Count);
            return pairs;
        }

        // Distinct arguments for a call: numbers, a text, parameter records.
        private static object Sample(Type type, int n)
        {
            if (type == typeof(int))
                return n + 3;
            if (type == typeof(uint))
                return (uint)n + 7;
            if (type == typeof(float))
                return n + 1.5f;
            if (type == typeof(bool))
                return true;
            if (type == typeof(string))
                return "10,0,0," + n;
            ConstructorInfo make = type.GetConstructors().Single();
            return make.Invoke(make.GetParameters().Select((p, i) => Sample(p.ParameterType, i)).ToArray());
        }

        // What a call ended with, as text.
        private static string Outcome(Func<object> call)
        {
            try
            {
                object result = call();
                return "result " + (result == null ? "null" : result.ToString());
            }
            catch (TargetInvocationException e)
            {
                return "threw " + e.InnerException.GetType().Name + ": " + e.InnerException.Message;
            }
            catch (Exception e)
            {
                return "threw " + e.GetType().Name + ": " + e.Message;
            }
        }

        // The result that awaiting the task gives, or what it throws.
        private static object Awaited(Task task)
        {
            task.GetAwaiter().GetResult();
            PropertyInfo result = task.GetType().GetProperty("Result");
            return task.GetType().IsGenericType ? result.GetValue(task) : null;
        }

        // Against a peer that answers "OK": the setters succeed, the queries
        // are refused or take "OK" as their text, the same way in either form.
        private static void SameAsSync()
        {
            using (var fake = new FakeInstrument(line => "OK"))
            using (var instrument = Instrument.OpenSocket("127.0.0.1", fake.Port))
            {
                foreach (var pair in Pairs())
                {
                    object[] arguments = pair.Item1.GetParameters().Select((p, i) => Sample(p.ParameterType, i)).ToArray();
                    int before = fake.Lines.Length;
                    string sync = Outcome(() => pair.Item1.Invoke(instrument, arguments));
                    object[] asyncArguments = arguments.Concat(new object[] { CancellationToken.None }).ToArray();
                    string async = Outcome(() => Awaited((Task)pair.Item2.Invoke(instrument, asyncArguments)));
                    string[] lines = fake.Lines.Skip(before).ToArray();
                    Check.Equal(2, lines.Length, pair.Item1.Name + " lines sent: " + string.Join("|", lines));
                    Check.Equal(lines[0], lines[1], pair.Item2.Name + " line");
                    Check.Equal(sync, async, pair.Item2.Name + " outcome");
                }
            }
        }

        private static void CancelUnanswered()
        {
            using (var fake = new FakeInstrument(line => line == "SYSTem:CONFig? laserlimit" ? "200" : null))
            using (var instrument = Instrument.OpenSocket("127.0.0.1", fake.Port))
            using (var source = new CancellationTokenSource())
            {
                Task<int> unanswered = instrument.IsDataAsync(source.Token);
                Thread.Sleep(1000);
                Check.True(!unanswered.IsCompleted, "the unanswered call ended before the cancel: " + unanswered.Status);
                var clock = Stopwatch.StartNew();
                source.Cancel();
                Check.True(SpinWait.SpinUntil(() => unanswered.IsCompleted, 5000), "the task ended");
                Check.True(clock.Elapsed < TimeSpan.FromSeconds(0.5), "ended within half a second: " + clock.Elapsed);
                Check.Equal(TaskStatus.Canceled, unanswered.Status, "task status");
                var e = Check.Throws<TaskCanceledException>(() => unanswered.GetAwaiter().GetResult(), "awaiting it");
                Check.True(e.CancellationToken == source.Token, "the exception carries the token");

                // An uncancelled library call would hold the instrument for the rest of its 20 s.
                clock.Restart();
                Check.Equal("200", instrument.GetConfigAsync("laserlimit").GetAwaiter().GetResult(), "next call's reply");
                Check.True(clock.Elapsed < TimeSpan.FromSeconds(10), "the next call waited " + clock.Elapsed);
                Check.Equal("200", instrument.GetConfig("laserlimit"), "the call after it");
                Check.Equal("MEASure:ISDAta?|SYSTem:CONFig? laserlimit|SYSTem:CONFig? laserlimit",
                            string.Join("|", fake.Lines), "lines sent");
            }
        }

        private static void CancelledBefore()
        {
            using (var fake = new FakeInstrument(line => "OK"))
            using (var instrument = Instrument.OpenSocket("127.0.0.1", fake.Port))
            {
                var cancelled = new CancellationToken(true);
                foreach (var pair in Pairs())
                {
                    object[] arguments = pair.Item2.GetParameters()
                                             .Select((p, i) => p.ParameterType == typeof(CancellationToken) ? cancelled : Sample(p.ParameterType, i))
                                             .ToArray();
                    var task = (Task)pair.Item2.Invoke(instrument, arguments);
                    Check.Equal(TaskStatus.Canceled, task.Status, pair.Item2.Name + " status on return");
                }
                instrument.Idle();
                Check.Equal("MEASure:IDLE", string.Join("|", fake.Lines), "lines sent");
            }
        }

        private static void Outcomes(SimServer sim)
        {
            using (var instrument = sim.Open())
            {
                Expect.SimulatedData(instrument.FetchDataAsync().GetAwaiter().GetResult(), 1);
                Expect.SimulatedInfo(instrument.InfoAsync().GetAwaiter().GetResult());
                Check.Equal(true, instrument.IsCompletedAsync().GetAwaiter().GetResult(), "IsCompletedAsync()");
                Check.Equal(12500f, instrument.QfitAsync().GetAwaiter().GetResult().FCenter, "QfitAsync().FCenter");
                Task idle = instrument.IdleAsync();
                idle.GetAwaiter().GetResult();
                Check.Equal(TaskStatus.RanToCompletion, idle.Status, "IdleAsync() status");

                // Many at once: each its own reply.
                var keys = new[] { "laserlimit", "speed", "f_0_O2", "resolution_fine", "Limit_H2O_high", "alpha_1" };
                var expected = new[] { "200", "50", "15232.4", "0.05", "30000", "0.18" };
                var tasks = Enumerable.Range(0, 30).Select(n => instrument.GetConfigAsync(keys[n % keys.Length])).ToArray();
                Check.True(Task.WaitAll(tasks, TimeSpan.FromSeconds(60)), "30 calls at once ended");
                for (int n = 0; n < tasks.Length; ++n)
                    Check.Equal(expected[n % keys.Length], tasks[n].Result, "GetConfigAsync(\"" + keys[n % keys.Length] + "\")");
            }
            using (var fake = new FakeInstrument(line => "ERROR: not allowed"))
            using (var instrument = Instrument.OpenSocket("127.0.0.1", fake.Port))
            {
                var refused = Check.Throws<RejectedException>(() => instrument.IdleAsync().GetAwaiter().GetResult(), "IdleAsync() refused");
                Check.Equal("TARNO_Idle", refused.Function, "Function");
                Check.Throws<ArgumentException>(() => instrument.GetConfigAsync("a\r\nb").GetAwaiter().GetResult(), "line break");
                instrument.Dispose();
                Check.Throws<ObjectDisposedException>(() => instrument.StatusAsync().GetAwaiter().GetResult(), "after Dispose()");
                Check.Equal("MEASure:IDLE", string.Join("|", fake.Lines), "lines sent");
            }
        }
    }
}
