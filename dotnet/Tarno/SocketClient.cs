using System;
using System.Runtime.InteropServices;
using System.Threading;

namespace Tarno
{
    /// <summary>
    /// The library's bare TCP client (the SC_ functions): bytes in and out, no command
    /// protocol. It keeps no state and takes no locks: an application that shares one
    /// between threads serialises its own sends and its own receives. Failure values are
    /// negated Winsock error numbers on every platform (-10060 time-out, -10054 reset, ...).
    /// </summary>
    public sealed class SocketClient : IDisposable
    {
        private readonly SocketHandle socket;
        private int disposed;

        private SocketClient(SocketHandle socket)
        {
            this.socket = socket;
        }

        /// <summary>Resolves <paramref name="host"/> and connects to its first address
        /// (<c>SC_Connect</c>, blocking).</summary>
        /// <exception cref="ArgumentOutOfRangeException">A port outside 0 to 65535.</exception>
        /// <exception cref="ExchangeException">The name does not resolve or the connection fails.</exception>
        public static SocketClient Connect(string host, int port)
        {
            AnsiText.CheckArgument(host, nameof(host));
            Instrument.CheckPort(port);
            int started = NativeMethods.SC_Init();
            if (started != 0)
                throw new TarnoException("SC_Init", started, null);
            SocketHandle socket = NativeMethods.SC_Connect(host, port);
            if (socket.IsInvalid)
            {
                socket.SetHandleAsInvalid();
                NativeMethods.SC_Release();
                throw new ExchangeException("SC_Connect", "cannot connect to " + host + ":" + port);
            }
            return new SocketClient(socket);
        }

        /// <summary>Sends all <paramref name="count"/> bytes of <paramref name="data"/> from
        /// <paramref name="offset"/> on (<c>SC_Send</c>).</summary>
        /// <exception cref="TarnoException">The send failed; <see cref="TarnoException.Code"/> holds the
        /// negated Winsock error number.</exception>
        public void Send(byte[] data, int offset, int count)
        {
            CheckRange(data, offset, count);
            byte[] bytes = offset == 0 ? data : Slice(data, offset, count);
            int result = NativeMethods.SC_Send(Handle, bytes, count);
            if (result != 0)
                throw new TarnoException("SC_Send", result, null);
        }

        /// <summary>Receives at most <paramref name="count"/> bytes into <paramref name="buffer"/> at
        /// <paramref name="offset"/> (<c>SC_Receive</c>, one receive) and returns how many came; 0 once
        /// the peer has closed the connection.</summary>
        /// <exception cref="TarnoException">The receive failed; <see cref="TarnoException.Code"/> holds
        /// the negated Winsock error number.</exception>
        public int Receive(byte[] buffer, int offset, int count)
        {
            CheckRange(buffer, offset, count);
            byte[] target = offset == 0 ? buffer : new byte[count];
            int result = NativeMethods.SC_Receive(Handle, target, count);
            if (result == -1)
                return 0;
            if (result < 0)
                throw new TarnoException("SC_Receive", result, null);
            if (target != buffer)
                Buffer.BlockCopy(target, 0, buffer, offset, result);
            return result;
        }

        /// <summary>Shuts the sending direction down and closes the socket (<c>SC_Disconnect</c>).
        /// A second call does nothing; later sends and receives throw
        /// <see cref="ObjectDisposedException"/>.</summary>
        public void Dispose()
        {
            Interlocked.Exchange(ref disposed, 1);
            socket.Dispose();
        }

        private SocketHandle Handle
        {
            get
            {
                if (Volatile.Read(ref disposed) != 0 || socket.IsClosed)
                    throw new ObjectDisposedException(nameof(SocketClient));
                return socket;
            }
        }

        private static void CheckRange(byte[] bytes, int offset, int count)
        {
            if (bytes == null)
                throw new ArgumentNullException(nameof(bytes));
            if (offset < 0 || count < 0 || offset > bytes.Length - count)
                throw new ArgumentOutOfRangeException(nameof(count), "offset and count lie outside the array");
        }

        private static byte[] Slice(byte[] data, int offset, int count)
        {
            var slice = new byte[count];
            Buffer.BlockCopy(data, offset, slice, 0, count);
            return slice;
        }
    }

    // A TARNO_SOCKET (uintptr_t); all bits set means none.
    internal sealed class SocketHandle : SafeHandle
    {
        private SocketHandle() : base(new IntPtr(-1), true)
        {
        }

        public override bool IsInvalid
        {
            get { return handle == new IntPtr(-1); }
        }

        protected override bool ReleaseHandle()
        {
            NativeMethods.SC_Disconnect(handle);
            NativeMethods.SC_Release();
            return true;
        }
    }
}
