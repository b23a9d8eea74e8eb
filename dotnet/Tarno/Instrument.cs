using System;
using System.Threading;

namespace Tarno
{
    /// <summary>
    /// One open instrument. Every method sends one command line and waits for its reply
    /// (at most about 20 s); a failure throws a <see cref="TarnoException"/>. Any thread may
    /// call any method: calls on one instrument are sent one at a time, in the order they
    /// were made. Dispose closes the handle once the calls in progress have returned; an
    /// instrument that is never disposed is closed by the finalizer.
    /// <para>Each call also has an asynchronous form (<c>FetchDataAsync</c> for <c>FetchData</c>)
    /// that runs it on the thread pool. Cancelling its token ends the task as canceled
    /// (<see cref="System.OperationCanceledException"/>) at once and the call through <see cref="Cancel"/>,
    /// which also ends the calls that other threads have queued on this instrument; the command may
    /// have reached the instrument all the same. A token cancelled before the call sends nothing.
    /// The instrument stays usable. Failures end the task with the exception the call throws.</para>
    /// </summary>
    public sealed partial class Instrument : IDisposable
    {
        private readonly InstrumentHandle handle;

        // Set by Dispose. Mono's SafeHandle keeps accepting calls until its
        // count of calls in progress drops to zero, which busy threads can
        // put off for ever; this flag refuses new calls at once.
        private int disposed;

        private Instrument(InstrumentHandle handle)
        {
            this.handle = handle;
        }

        /// <summary>Opens the instrument at <paramref name="host"/> (name or numeric address) and
        /// TCP <paramref name="port"/> (<c>TARNO_open_socket</c>); takes about one second, in which
        /// whatever the instrument sends is discarded.</summary>
        /// <exception cref="ArgumentOutOfRangeException">A port outside 0 to 65535.</exception>
        /// <exception cref="ExchangeException">The name does not resolve or the connection fails.</exception>
        public static Instrument OpenSocket(string host, int port = 5025)
        {
            AnsiText.CheckArgument(host, nameof(host));
            CheckPort(port);
            return Opened(NativeMethods.TARNO_open_socket(host, port), "TARNO_open_socket",
                          "cannot connect to " + host + ":" + port);
        }

        /// <summary>Opens the instrument with this serial number, or this port name (on Linux its
        /// device node, for example /dev/ttyUSB0), over its serial line at 115200 baud, 8N1
        /// (<c>TARNO_open_sn</c>).</summary>
        /// <exception cref="ExchangeException">No such instrument is attached, or its port is held.</exception>
        public static Instrument OpenSerial(string serialOrPort)
        {
            AnsiText.CheckArgument(serialOrPort, nameof(serialOrPort));
            return Opened(NativeMethods.TARNO_open_sn(serialOrPort), "TARNO_open_sn",
                          "no instrument " + serialOrPort + " attached, or its port is held");
        }

        // Also used by SocketClient. Simulated instruments ignore the port.
        internal static void CheckPort(int port)
        {
            if (port < 0 || port > 65535)
                throw new ArgumentOutOfRangeException(nameof(port), "the port must be from 0 to 65535");
        }

        private static Instrument Opened(InstrumentHandle handle, string function, string failure)
        {
            if (handle == null || handle.IsInvalid)
            {
                if (handle != null)
                    handle.SetHandleAsInvalid();
                throw new ExchangeException(function, failure);
            }
            return new Instrument(handle);
        }

        /// <summary>True once <see cref="Dispose"/> has been called.</summary>
        public bool IsDisposed
        {
            get { return Volatile.Read(ref disposed) != 0 || handle.IsClosed; }
        }

        /// <summary>Closes the handle (<c>TARNO_close_handle</c>) after the calls in progress on it
        /// have returned; later calls throw <see cref="ObjectDisposedException"/>. A second call does
        /// nothing.</summary>
        public void Dispose()
        {
            Interlocked.Exchange(ref disposed, 1);
            handle.Dispose();
        }

        /// <summary>Sets the send and receive time-outs of a TCP instrument in milliseconds, 0 for none
        /// (<c>TARNO_SetTCPTimeout</c>). After that much silence from the instrument every later call
        /// fails.</summary>
        /// <exception cref="ArgumentOutOfRangeException">A negative time-out.</exception>
        /// <exception cref="ExchangeException">Not a TCP instrument, or the system refused.</exception>
        public void SetTcpTimeout(int timeoutMs)
        {
            if (timeoutMs < 0)
                throw new ArgumentOutOfRangeException(nameof(timeoutMs), "the time-out must not be negative");
            if (NativeMethods.TARNO_SetTCPTimeout(Handle, timeoutMs) != 0)
                throw new ExchangeException("TARNO_SetTCPTimeout", "not a TCP instrument, or the system refused");
        }

        /// <summary>Ends the call in progress on this instrument (made on another thread) and the
        /// calls queued behind it: each throws <see cref="ExchangeException"/> with the failure
        /// text "Command cancelled", within about 100 ms. The instrument stays usable.</summary>
        public void Cancel()
        {
            if (NativeMethods.TARNO_Cancel(Handle) != 0)
                throw new ExchangeException("TARNO_Cancel", "the library refused the cancel");
        }

        /// <summary>How long each call may wait for its reply, counted from the call (its wait
        /// behind other threads' calls included): 20 s unless set, from 1 ms to 1 h. A call that
        /// gets no reply in time throws <see cref="ReplyTimeoutException"/>.</summary>
        public TimeSpan Timeout
        {
            get { return timeout; }
            set
            {
                double milliseconds = Math.Round(value.TotalMilliseconds);
                if (milliseconds < 1 || milliseconds > 3600000)
                    throw new ArgumentOutOfRangeException(nameof(value), "the time-out must be from 1 ms to 1 h");
                if (NativeMethods.TARNO_SetReplyTimeout(Handle, (int)milliseconds) != 0)
                    throw new ExchangeException("TARNO_SetReplyTimeout", "the library refused the time-out");
                timeout = TimeSpan.FromMilliseconds(milliseconds);
            }
        }

        private TimeSpan timeout = TimeSpan.FromSeconds(20);

        private InstrumentHandle Handle
        {
            get
            {
                if (IsDisposed)
                    throw new ObjectDisposedException(nameof(Instrument));
                return handle;
            }
        }

        // The parameters of a procedure, which must not be null.
        private static T NotNull<T>(T parameters) where T : class
        {
            if (parameters == null)
                throw new System.ArgumentNullException(nameof(parameters));
            return parameters;
        }

        // Throws for a failed result, with the failure text the call queued.
        private void Check(int result, string function)
        {
            if (result == NativeMethods.ResultOk)
                return;
            bool queuedText = result == NativeMethods.ResultFailed || result == NativeMethods.ResultRejected;
            if (!queuedText)
                throw TarnoException.FromCode(function, result, null);
            string text = OwnFailure.Take(handle);
            // No reply in time: the library leaves an empty text.
            if (result == NativeMethods.ResultFailed && text.Length == 0)
                throw new ReplyTimeoutException(function, timeout);
            throw TarnoException.FromCode(function, result, new[] { text });
        }
    }
}
