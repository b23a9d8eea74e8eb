using System;
using System.Threading;
using System.Threading.Tasks;

namespace Tarno
{
    // The asynchronous form of every instrument call.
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

        /// <summary><see cref="Idle"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task IdleAsync(CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => Idle(), cancellationToken);

        /// <summary><see cref="IsData"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task<int> IsDataAsync(CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => IsData(), cancellationToken);

        /// <summary><see cref="FetchData"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task<FetchDataRecord> FetchDataAsync(CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => FetchData(), cancellationToken);

        /// <summary><see cref="TcpOpen"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task TcpOpenAsync(CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => TcpOpen(), cancellationToken);

        /// <summary><see cref="TcpClose"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task TcpCloseAsync(CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => TcpClose(), cancellationToken);

        /// <summary><see cref="Periphery"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task<PeripheryRecord> PeripheryAsync(CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => Periphery(), cancellationToken);

        /// <summary><see cref="QtfScan"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task QtfScanAsync(QtfScanParams parameters, CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => QtfScan(parameters), cancellationToken);

        /// <summary><see cref="IsCompleted"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task<bool> IsCompletedAsync(CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => IsCompleted(), cancellationToken);

        /// <summary><see cref="Qfit"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task<QfitRecord> QfitAsync(CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => Qfit(), cancellationToken);

        /// <summary><see cref="OnPeak"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task OnPeakAsync(OnPeakParams parameters, CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => OnPeak(parameters), cancellationToken);

        /// <summary><see cref="SwitchPeak"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task SwitchPeakAsync(int peak, CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => SwitchPeak(peak), cancellationToken);

        /// <summary><see cref="SweepLaser"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task SweepLaserAsync(SweepLaserParams parameters, CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => SweepLaser(parameters), cancellationToken);

        /// <summary><see cref="PeakSweep"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task PeakSweepAsync(PeakSweepParams parameters, CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => PeakSweep(parameters), cancellationToken);

        /// <summary><see cref="TrackPeak"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task<TrackPeakRecord> TrackPeakAsync(int value, CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => TrackPeak(value), cancellationToken);

        /// <summary><see cref="Stop"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task StopAsync(CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => Stop(), cancellationToken);

        /// <summary><see cref="AutoRange"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task AutoRangeAsync(bool autoRange, CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => AutoRange(autoRange), cancellationToken);

        /// <summary><see cref="SetPressure"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task SetPressureAsync(float pressure, CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => SetPressure(pressure), cancellationToken);

        /// <summary><see cref="SetFlow"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task SetFlowAsync(float flow, CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => SetFlow(flow), cancellationToken);

        /// <summary><see cref="StartPurge"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task StartPurgeAsync(int a, int b, int c, CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => StartPurge(a, b, c), cancellationToken);

        /// <summary><see cref="StopPurge"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task StopPurgeAsync(CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => StopPurge(), cancellationToken);

        /// <summary><see cref="StartLaser"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task StartLaserAsync(float value, CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => StartLaser(value), cancellationToken);

        /// <summary><see cref="StopLaser"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task StopLaserAsync(CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => StopLaser(), cancellationToken);

        /// <summary><see cref="SetPumpSpeed"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task SetPumpSpeedAsync(uint speed, CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => SetPumpSpeed(speed), cancellationToken);

        /// <summary><see cref="HeatEnable"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task HeatEnableAsync(bool enable, CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => HeatEnable(enable), cancellationToken);

        /// <summary><see cref="SkipWarmup"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task SkipWarmupAsync(CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => SkipWarmup(), cancellationToken);

        /// <summary><see cref="WarmUp"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task<int> WarmUpAsync(CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => WarmUp(), cancellationToken);

        /// <summary><see cref="TecLaser"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task<TecReading> TecLaserAsync(CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => TecLaser(), cancellationToken);

        /// <summary><see cref="TecAdm"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task<TecReading> TecAdmAsync(CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => TecAdm(), cancellationToken);

        /// <summary><see cref="TecTube"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task<TecReading> TecTubeAsync(CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => TecTube(), cancellationToken);

        /// <summary><see cref="GetIpAddress"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task<string> GetIpAddressAsync(CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => GetIpAddress(), cancellationToken);

        /// <summary><see cref="SetIpAddress"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task SetIpAddressAsync(string address, CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => SetIpAddress(address), cancellationToken);

        /// <summary><see cref="GetIpGateway"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task<string> GetIpGatewayAsync(CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => GetIpGateway(), cancellationToken);

        /// <summary><see cref="SetIpGateway"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task SetIpGatewayAsync(string gateway, CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => SetIpGateway(gateway), cancellationToken);

        /// <summary><see cref="GetIpDns"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task<string> GetIpDnsAsync(CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => GetIpDns(), cancellationToken);

        /// <summary><see cref="SetIpDns"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task SetIpDnsAsync(string dns, CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => SetIpDns(dns), cancellationToken);

        /// <summary><see cref="GetDhcpStatus"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task<bool> GetDhcpStatusAsync(CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => GetDhcpStatus(), cancellationToken);

        /// <summary><see cref="SetDhcpStatus"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task SetDhcpStatusAsync(bool dhcp, CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => SetDhcpStatus(dhcp), cancellationToken);

        /// <summary><see cref="GetConfig"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task<string> GetConfigAsync(string key, CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => GetConfig(key), cancellationToken);

        /// <summary><see cref="Status"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task<string> StatusAsync(CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => Status(), cancellationToken);

        /// <summary><see cref="Info"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task<InfoRecord> InfoAsync(CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => Info(), cancellationToken);

        /// <summary><see cref="Token"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task TokenAsync(int token, CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => Token(token), cancellationToken);

        /// <summary><see cref="SystemOpen"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task SystemOpenAsync(CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => SystemOpen(), cancellationToken);

        /// <summary><see cref="SystemClose"/> on the thread pool; the token cancels it (see <see cref="Instrument"/>).</summary>
        public Task SystemCloseAsync(CancellationToken cancellationToken = default(CancellationToken)) =>
            RunAsync(() => SystemClose(), cancellationToken);
    }
}
