using System;
using System.IO;

namespace Tarno.Tests
{
    // Tarno.Tests.exe LAYOUT_FILE HEADER TARNO_SIM
    //   LAYOUT_FILE: the output of tests/c_api/record_layout.c; HEADER: include/tarno.h;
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
            try
            {
                RunAll(runner, args);
            }
            catch (Exception e)
            {
                runner.Fail("setup", e);  // for example the library not found
            }
            return runner.Finish();
        }

        private static void RunAll(TestRunner runner, string[] args)
        {
            runner.Run(UnitTests.Create());
            runner.Run(RecordTests.Create());
            runner.Run(LayoutTests.Create(args[0], args[1]));
            runner.Run(SignatureTests.Create(args[1]));
            // TARNO_SIM is BUILD_DIR/tools/tarno-sim.
            runner.Run(BindingTests.Create(args[1], Path.GetDirectoryName(Path.GetDirectoryName(Path.GetFullPath(args[2])))));

            // Simulation mode lasts for the library's life: the TCP groups come first.
            Library.Init(false);
            try
            {
                using (var sim = new SimServer(args[2]))
                {
                    runner.Run(TcpTests.Create(sim));
                    runner.Run(ThreadTests.Create(sim));
                    runner.Run(AsyncTests.Create(sim));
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
        }
    }
}
