using System;
using System.Diagnostics;

namespace Tarno.Tests
{
    // The tarno-sim program of the build tree, listening on a free port.
    internal sealed class SimServer : IDisposable
    {
        private const string Ready = "listening on 127.0.0.1:";
        private readonly Process process;

        public SimServer(string program)
        {
            var start = new ProcessStartInfo(program, "--port 0") {
                UseShellExecute = false,
                RedirectStandardOutput = true,
            };
            process = Process.Start(start);
            string line = process.StandardOutput.ReadLine();
            if (line == null || !line.StartsWith(Ready, StringComparison.Ordinal))
            {
                Dispose();
                throw new InvalidOperationException("tarno-sim did not start: " + line);
            }
            Port = int.Parse(line.Substring(Ready.Length));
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
        }
    }
}
