using System;

namespace Tarno.Tests
{
    // tarno-dotnet-tests LAYOUT_FILE HEADER TARNO_SIM
    //   LAYOUT_FILE: the output of layout.c; HEADER: include/tarno.h;
    //   TARNO_SIM: the tarno-sim program of the build.
    internal static class Program
    {
        private static int Main(string[] args)
        {
            if (args.Length != 3)
            {
                Console.Error.WriteLine("usage: Tarno.Tests.exe LAYOUT_FILE HEADER TARNO_SIM");
                return 2;
            }
            var runner = new TestRunner();
            runner.Run(UnitTests.Create());
            runner.Run(LayoutTests.Create(args[0], args[1]));

            // Simulation mode lasts for the library's life: the TCP groups come first.
            Library.Init(false);
            try
            {
                using (var sim = new SimServer(args[2]))
                {
                    runner.Run(TcpTests.Create(sim));
                    runner.Run(ThreadTests.Create(sim));
                }
            }
            catch (Exception e)
            {
                runner.Fail("tcp", e);
            }
            Library.Release();

            Library.Init(true);
            runner.Run(SimulationTests.Create());
            Library.Release();
            return runner.Finish();
        }
    }
}
