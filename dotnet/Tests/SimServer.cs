using System;
using System.Diagnostics;
using System.IO;
using System.Text;

namespace Tarno.Tests
{
    // The tarno-sim program of the build tree, listening on a free port,
    // optionally with the rules of a scenario (see README.md, "Scenarios").
    internal sealed class SimServer : IDisposable
    {
        private const string Ready = "listening on 127.0.0.1:";
        private readonly string program;
        private readonly string scenarioFile;
        private readonly Process process;
        private readonly StringBuilder errors = new StringBuilder();

        public SimServer(string program) : this(program, null)
        {
        }

        private SimServer(string program, string scenario)
        {
            this.program = program;
            string arguments = "--port 0";
            if (scenario != null)
            {
                scenarioFile = Path.Combine(Path.GetTempPath(), "tarno-scenario-" + Guid.NewGuid().ToString("N") + ".json");
                File.WriteAllText(scenarioFile, scenario, new UTF8Encoding(false));
                arguments += " --scenario \"" + scenarioFile + "\"";
            }
            var start = new ProcessStartInfo(program, arguments) {
                UseShellExecute = false,
                RedirectStandardOutput = true,
                RedirectStandardError = true,
            };
            process = Process.Start(start);
            process.ErrorDataReceived += (sender, e) => {
                if (e.Data != null)
                    lock (errors)
                        errors.AppendLine(e.Data);
            };
            process.BeginErrorReadLine();
            string line = process.StandardOutput.ReadLine();
            if (line == null || !line.StartsWith(Ready, StringComparison.Ordinal))
            {
                process.WaitForExit(5000);
                string said;
                lock (errors)
                    said = errors.ToString().Trim();
                Dispose();
                throw new InvalidOperationException("tarno-sim did not start: " + (line ?? "no output") +
                                                    (said.Length > 0 ? "; " + said : ""));
            }
            Port = int.Parse(line.Substring(Ready.Length));
        }

        // Another tarno-sim of the same program with the rules of scenario (the JSON text).
        public SimServer WithScenario(string scenario)
        {
            return new SimServer(program, scenario);
        }

        // A scenario of these rules, each a JSON object.
        public static string Rules(params string[] rules)
        {
            return "{\"rules\": [\n  " + string.Join(",\n  ", rules) + "\n]}\n";
        }

        // text as a JSON string.
        public static string Quote(string text)
        {
            var quoted = new StringBuilder("\"");
            foreach (char c in text)
            {
                if (c == '"' || c == '\\')
                    quoted.Append('\\').Append(c);
                else if (c < ' ' || c > '~')
                    quoted.AppendFormat("\\u{0:x4}", (int)c);
                else
                    quoted.Append(c);
            }
            return quoted.Append('"').ToString();
        }

        public int Port { get; }

        public Instrument Open()
        {
            return Instrument.OpenSocket("127.0.0.1", Port);
        }

        public void Dispose()
        {
            if (!process.HasExited)
                process.Kill();
            process.WaitForExit();
            process.Dispose();
            if (scenarioFile != null)
                File.Delete(scenarioFile);
        }
    }
}
