using System;
using System.Collections.Generic;
using System.IO;
using System.Net;
using System.Net.Sockets;
using System.Text;
using System.Threading;

namespace Tarno.Tests
{
    // A TCP peer that records the command lines it receives and answers each
    // with what `answer` returns (null: no reply), one byte per character
    // (Latin-1), so that a reply can hold any byte. Serves one connection.
    internal sealed class FakeInstrument : IDisposable
    {
        // An answer that closes the connection instead of replying.
        public const string Hangup = "\u0004hang up";

        private static readonly Encoding Latin1 = Encoding.GetEncoding(28591);

        private readonly TcpListener listener;
        private readonly Func<string, string> answer;
        private readonly Thread thread;
        private readonly List<string> lines = new List<string>();
        private readonly ManualResetEvent ended = new ManualResetEvent(false);
        private TcpClient client;

        public FakeInstrument(Func<string, string> answer)
        {
            this.answer = answer;
            listener = new TcpListener(IPAddress.Loopback, 0);
            listener.Start();
            thread = new Thread(Serve) { IsBackground = true };
            thread.Start();
        }

        public int Port
        {
            get { return ((IPEndPoint)listener.LocalEndpoint).Port; }
        }

        public string[] Lines
        {
            get
            {
                lock (lines)
                    return lines.ToArray();
            }
        }

        // Waits until the library has closed the connection.
        public bool WaitForEnd(TimeSpan timeout)
        {
            return ended.WaitOne(timeout);
        }

        private void Serve()
        {
            try
            {
                client = listener.AcceptTcpClient();
                var stream = client.GetStream();
                var reader = new StreamReader(stream, Encoding.ASCII);
                string line;
                while ((line = reader.ReadLine()) != null)
                {
                    lock (lines)
                        lines.Add(line);
                    string reply = answer(line);
                    if (reply == null)
                        continue;
                    if (reply == Hangup)
                    {
                        client.Close();
                        break;
                    }
                    byte[] bytes = Latin1.GetBytes(reply + "\r\n");
                    stream.Write(bytes, 0, bytes.Length);
                }
            }
            catch (IOException)
            {
            }
            catch (SocketException)
            {
            }
            catch (ObjectDisposedException)
            {
            }
            ended.Set();
        }

        public void Dispose()
        {
            listener.Stop();
            if (client != null)
                client.Close();
            thread.Join(5000);
        }
    }
}
