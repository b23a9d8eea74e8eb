using System;
using System.Collections.Generic;
using System.Collections.ObjectModel;
using System.Linq;
using System.Runtime.Serialization;

namespace Tarno
{
    /// <summary>
    /// A library call that failed: its result code and the failure texts that the
    /// library queued for it.
    /// </summary>
    [Serializable]
    public class TarnoException : Exception
    {
        private static readonly ReadOnlyCollection<string> NoFailures = new ReadOnlyCollection<string>(new string[0]);

        private const string CodeKey = "Tarno.Code";
        private const string FunctionKey = "Tarno.Function";
        private const string FailuresKey = "Tarno.Failures";

        /// <summary>Creates the exception with the runtime's default message, result code 0, an
        /// empty function name and no failure texts.</summary>
        public TarnoException() : this(0, null, null)
        {
        }

        /// <summary>Creates the exception with this message, result code 0, an empty function
        /// name and no failure texts.</summary>
        public TarnoException(string message) : this(0, message, null)
        {
        }

        /// <summary>As <see cref="TarnoException(string)"/>, caused by <paramref name="innerException"/>.</summary>
        public TarnoException(string message, Exception innerException) : this(0, message, innerException)
        {
        }

        // The standard constructors of the subclasses, each with its own code.
        internal TarnoException(int code, string message, Exception innerException)
            : base(message, innerException)
        {
            Code = code;
            Function = "";
            Failures = NoFailures;
        }

        /// <summary>Restores a serialized exception, its code, function and failure texts included.</summary>
        protected TarnoException(SerializationInfo info, StreamingContext context) : base(info, context)
        {
            Code = info.GetInt32(CodeKey);
            Function = info.GetString(FunctionKey);
            var failures = (string[])info.GetValue(FailuresKey, typeof(string[]));
            Failures = failures == null ? NoFailures : new ReadOnlyCollection<string>(failures);
        }

        /// <summary>Stores the exception with its code, function and failure texts.</summary>
        public override void GetObjectData(SerializationInfo info, StreamingContext context)
        {
            base.GetObjectData(info, context);
            info.AddValue(CodeKey, Code);
            info.AddValue(FunctionKey, Function);
            info.AddValue(FailuresKey, Failures.ToArray(), typeof(string[]));
        }

        /// <summary>Creates the exception for <paramref name="function"/> failing with
        /// <paramref name="code"/>; the message is the non-empty failure texts, or a
        /// description of the code when there are none.</summary>
        public TarnoException(string function, int code, IList<string> failures)
            : this(function, code, failures, null)
        {
        }

        /// <summary>As above, with <paramref name="detail"/> as the message after the function
        /// name when there are no failure texts.</summary>
        public TarnoException(string function, int code, IList<string> failures, string detail)
            : base(Describe(function, code, failures, detail))
        {
            Code = code;
            Function = function;
            Failures = failures == null ? NoFailures : new ReadOnlyCollection<string>(new List<string>(failures));
        }

        /// <summary>The result code: for an instrument function -1 exchange failed, -2 reply
        /// refused, -3 handle closing; for <c>TARNO_list</c> its own negative result; for the socket
        /// client the negated Winsock error number.</summary>
        public int Code { get; }

        /// <summary>The C function that failed, for example "TARNO_Idle".</summary>
        public string Function { get; }

        /// <summary>The failure text that the call left (<c>TARNO_GetLastFailure</c>, the calling
        /// thread's own, even when calls on several threads fail at the same moment); an empty text
        /// for a reply time-out.</summary>
        public IReadOnlyList<string> Failures { get; }

        /// <summary>The exception class that matches <paramref name="code"/>.</summary>
        public static TarnoException FromCode(string function, int code, IList<string> failures)
        {
            switch (code)
            {
            case NativeMethods.ResultFailed:
                return new ExchangeException(function, failures);
            case NativeMethods.ResultRejected:
                return new RejectedException(function, failures);
            case NativeMethods.ResultNotQueued:
                return new ClosedException(function, failures);
            default:
                return new TarnoException(function, code, failures);
            }
        }

        private static string Describe(string function, int code, IList<string> failures, string detail)
        {
            // A reply time-out leaves an empty text.
            var texts = failures == null ? new string[0] : failures.Where(t => !string.IsNullOrEmpty(t)).ToArray();
            if (texts.Length > 0)
                detail = string.Join("; ", texts);
            else if (detail == null)
                detail = DescribeCode(code);
            return function + " failed (" + code + "): " + detail;
        }

        private static string DescribeCode(int code)
        {
            switch (code)
            {
            case NativeMethods.ResultFailed:
                return "no reply within 20 s";
            case NativeMethods.ResultRejected:
                return "the reply was refused";
            case NativeMethods.ResultNotQueued:
                return "the handle is closing; nothing was sent";
            default:
                return "result " + code;
            }
        }
    }

    /// <summary>Result -1: the command could not be written, or no reply came within about 20 s.</summary>
    [Serializable]
    public class ExchangeException : TarnoException
    {
        /// <summary>Creates the exception with the runtime's default message and code -1.</summary>
        public ExchangeException() : base(NativeMethods.ResultFailed, null, null)
        {
        }

        /// <summary>Creates the exception with this message and code -1.</summary>
        public ExchangeException(string message) : base(NativeMethods.ResultFailed, message, null)
        {
        }

        /// <summary>As <see cref="ExchangeException(string)"/>, caused by <paramref name="innerException"/>.</summary>
        public ExchangeException(string message, Exception innerException)
            : base(NativeMethods.ResultFailed, message, innerException)
        {
        }

        /// <summary>Restores a serialized exception.</summary>
        protected ExchangeException(SerializationInfo info, StreamingContext context) : base(info, context)
        {
        }

        /// <summary>Creates the exception with the failure texts of the call.</summary>
        public ExchangeException(string function, IList<string> failures)
            : base(function, NativeMethods.ResultFailed, failures)
        {
        }

        /// <summary>Creates the exception without failure texts, with this message.</summary>
        public ExchangeException(string function, string detail)
            : base(function, NativeMethods.ResultFailed, null, detail)
        {
        }

        /// <summary>Creates the exception with the failure texts of the call and this message
        /// where they say nothing.</summary>
        protected ExchangeException(string function, IList<string> failures, string detail)
            : base(function, NativeMethods.ResultFailed, failures, detail)
        {
        }
    }

    /// <summary>Result -1 with no reply within the instrument's <see cref="Instrument.Timeout"/>.</summary>
    [Serializable]
    public class ReplyTimeoutException : ExchangeException
    {
        private const string TimeoutKey = "Tarno.Timeout";

        /// <summary>Creates the exception with the runtime's default message, code -1 and a zero
        /// <see cref="Timeout"/>.</summary>
        public ReplyTimeoutException()
        {
        }

        /// <summary>Creates the exception with this message, code -1 and a zero <see cref="Timeout"/>.</summary>
        public ReplyTimeoutException(string message) : base(message)
        {
        }

        /// <summary>As <see cref="ReplyTimeoutException(string)"/>, caused by <paramref name="innerException"/>.</summary>
        public ReplyTimeoutException(string message, Exception innerException) : base(message, innerException)
        {
        }

        /// <summary>Restores a serialized exception, its time-out included.</summary>
        protected ReplyTimeoutException(SerializationInfo info, StreamingContext context) : base(info, context)
        {
            Timeout = (TimeSpan)info.GetValue(TimeoutKey, typeof(TimeSpan));
        }

        /// <summary>Stores the exception with its time-out.</summary>
        public override void GetObjectData(SerializationInfo info, StreamingContext context)
        {
            base.GetObjectData(info, context);
            info.AddValue(TimeoutKey, Timeout);
        }

        /// <summary>Creates the exception for a call that waited this long.</summary>
        public ReplyTimeoutException(string function, TimeSpan timeout)
            : base(function, new[] { "" }, "no reply within " + timeout.TotalSeconds.ToString(System.Globalization.CultureInfo.InvariantCulture) + " s")
        {
            Timeout = timeout;
        }

        /// <summary>How long the call waited.</summary>
        public TimeSpan Timeout { get; }
    }

    /// <summary>Result -2: a reply arrived and was refused (an error reply, or one of the wrong form).</summary>
    [Serializable]
    public class RejectedException : TarnoException
    {
        /// <summary>Creates the exception with the runtime's default message and code -2.</summary>
        public RejectedException() : base(NativeMethods.ResultRejected, null, null)
        {
        }

        /// <summary>Creates the exception with this message and code -2.</summary>
        public RejectedException(string message) : base(NativeMethods.ResultRejected, message, null)
        {
        }

        /// <summary>As <see cref="RejectedException(string)"/>, caused by <paramref name="innerException"/>.</summary>
        public RejectedException(string message, Exception innerException)
            : base(NativeMethods.ResultRejected, message, innerException)
        {
        }

        /// <summary>Restores a serialized exception.</summary>
        protected RejectedException(SerializationInfo info, StreamingContext context) : base(info, context)
        {
        }

        /// <summary>Creates the exception with the failure texts of the call.</summary>
        public RejectedException(string function, IList<string> failures)
            : base(function, NativeMethods.ResultRejected, failures)
        {
        }
    }

    /// <summary>Result -3: the handle is closing and nothing was sent.</summary>
    [Serializable]
    public class ClosedException : TarnoException
    {
        /// <summary>Creates the exception with the runtime's default message and code -3.</summary>
        public ClosedException() : base(NativeMethods.ResultNotQueued, null, null)
        {
        }

        /// <summary>Creates the exception with this message and code -3.</summary>
        public ClosedException(string message) : base(NativeMethods.ResultNotQueued, message, null)
        {
        }

        /// <summary>As <see cref="ClosedException(string)"/>, caused by <paramref name="innerException"/>.</summary>
        public ClosedException(string message, Exception innerException)
            : base(NativeMethods.ResultNotQueued, message, innerException)
        {
        }

        /// <summary>Restores a serialized exception.</summary>
        protected ClosedException(SerializationInfo info, StreamingContext context) : base(info, context)
        {
        }

        /// <summary>Creates the exception with the failure texts of the call.</summary>
        public ClosedException(string function, IList<string> failures)
            : base(function, NativeMethods.ResultNotQueued, failures)
        {
        }
    }
}
