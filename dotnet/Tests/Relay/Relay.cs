// Relay.exe HOST PORT: listens on a free loopback port (printed first, as
// "listening on 127.0.0.1:PORT"), takes one client, connects it to HOST:PORT
// and passes the bytes both ways unchanged; prints each line the client sends.
// Ends once both sides have closed.
using System;
using System.IO;
using System.Net;
using System.Net.Sockets;
using System.Text;
using System.Threading;

internal static class Relay
{
    private static int Main(string[] args)
    {
        if (args.Length != 2)
        {
            Console.Error.WriteLine("usage: Relay.exe HOST PORT");
            return 2;
        }
        var listener = new TcpListener(IPAddress.Loopback, 0);
        listener.Start();
        Console.WriteLine("listening on 127.0.0.1:" + ((IPEndPoint)listener.LocalEndpoint).Port);
        Console.Out.Flush();
        using (TcpClient client = listener.AcceptTcpClient())
        using (var upstream = new TcpClient(args[0], int.Parse(args[1])))
        {
            listener.Stop();
            var lines = new StringBuilder();
            var up = new Thread(() => Pass(client, upstream, bytes => {
                foreach (byte b in bytes)
                {
                    if (b == '\n')
                    {
                        Console.WriteLine(lines.ToString().TrimEnd('\r'));
                        Console.Out.Flush();
                        lines.Clear();
                    }
                    else
                        lines.Append((char)b);
                }
            }));
            var down = new Thread(() => Pass(upstream, client, bytes => { }));
            up.Start();
            down.Start();
            up.Join();
            down.Join();
        }
        return 0;
    }

    // Copies from one side to the other until the first ends, then half-closes the other.
    private static void Pass(TcpClient from, TcpClient to, Action<ArraySegment<byte>> seen)
    {
        var buffer = new byte[4096];
        try
        {
            int count;
            while ((count = from.GetStream().Read(buffer, 0, buffer.Length)) > 0)
            {
                seen(new ArraySegment<byte>(buffer, 0, count));
                to.GetStream().Write(buffer, 0, count);
            }
            to.Client.Shutdown(SocketShutdown.Send);
        }
        catch (Exception e) when (e is IOException || e is SocketException || e is ObjectDisposedException)
        {
            try
            {
                to.Client.Shutdown(SocketShutdown.Both);
            }
            catch (Exception again) when (again is SocketException || again is ObjectDisposedException)
            {
            }
        }
    }
}
