using System;
using System.Threading;
using System.Threading.Tasks;

namespace Tarno
{
    // Runs the asynchronous forms of the instrument calls (Generated/InstrumentAsync.cs).
    public sealed partial class Instrument
    {
        // Runs the call on the thread pool. A token cancelled before the call
        // sends nothing. Cancelled later, it ends the task as canceled at once
        // and, once the call has started, the call itself through TARNO_Cancel;
        // the cancel is repeated while the call runs, for a call that entered
        // the library just after it.
        private Task<T> RunAsync<T>(Func<T> call, CancellationToken cancellationToken)
        {
            if (cancellationToken.IsCancellationRequested)
                return Task.FromCanceled<T>(cancellationToken);
            var completion = new TaskCompletionSource<T>(TaskCreationOptions.RunContinuationsAsynchronously);
            int started = 0;
            CancellationTokenRegistration registration = default(CancellationTokenRegistration);
            Task work = null;
            work = new Task(() => {
                try
                {
                    Interlocked.Exchange(ref started, 1);
                    if (!completion.Task.IsCompleted)
                        completion.TrySetResult(call());
                }
                catch (Exception e)
                {
                    completion.TrySetException(e);
                }
                finally
                {
                    registration.Dispose();
                }
            });
            registration = cancellationToken.Register(() => {
                completion.TrySetCanceled(cancellationToken);
                if (Volatile.Read(ref started) != 0)
                    CancelWhileRunning(work);
            });
            work.Start(TaskScheduler.Default);
            return completion.Task;
        }

        private Task RunAsync(Action call, CancellationToken cancellationToken)
        {
            return RunAsync<object>(() => {
                call();
                return null;
            }, cancellationToken);
        }

        private void CancelWhileRunning(Task work)
        {
            CancelQuietly();
            if (work.IsCompleted)
                return;
            var again = new Timer(state => {
                if (!work.IsCompleted)
                    CancelQuietly();
            }, null, 200, 200);
            work.ContinueWith(done => again.Dispose(), TaskScheduler.Default);
        }

        // A token's cancel must not throw, not even on a disposed instrument.
        private void CancelQuietly()
        {
            if (IsDisposed)
                return;
            try
            {
                NativeMethods.TARNO_Cancel(handle);
            }
            catch (ObjectDisposedException)
            {
            }
        }
    }
}
