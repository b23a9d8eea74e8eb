using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Reflection;
using System.Runtime.InteropServices;
using System.Runtime.Serialization;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text.RegularExpressions;

namespace Tarno.Tests
{
    // The assembly as a whole: the library name it imports, its version, and
    // its exceptions as .NET expects them.
    internal static class BindingTests
    {
        public static TestGroup Create(string headerFile, string buildDir)
        {
            return new TestGroup("binding")
                .Add("Mono loads the build's libTARNO.CommandLibrary.so through the name TARNO.CommandLibrary.dll",
                     () => LibraryName(buildDir))
                .Add("the assembly's version is the library's", () => Version(headerFile))
                .Add("every exception is serializable and has the standard constructors", StandardConstructors)
                .Add("exceptions keep their fields through BinaryFormatter", RoundTrip);
        }

        private static void LibraryName(string buildDir)
        {
            // The name of every import is checked in the layout group.
            Check.Equal("TARNO.CommandLibrary.dll", NativeMethods.Library, "imported library name");

            // No dllmap: what is tested is Mono's own probing of that name.
            string assemblyDir = Path.GetDirectoryName(typeof(Instrument).Assembly.Location);
            Check.True(!File.Exists(Path.Combine(assemblyDir, "Tarno.dll.config")), "a Tarno.dll.config beside Tarno.dll");

            // A new thread has made no instrument call: -1.
            int result = 0;
            var caller = new System.Threading.Thread(() => result = NativeMethods.TARNO_GetLastFailure(new byte[16], 16));
            caller.Start();
            caller.Join();
            Check.Equal(-1, result, "TARNO_GetLastFailure on a new thread");
            string mapped = Path.Combine(Path.GetFullPath(buildDir), "libTARNO.CommandLibrary.so");
            bool loaded = File.ReadAllLines("/proc/self/maps").Any(line => line.Contains(" " + mapped));
            Check.True(loaded, mapped + "* is not mapped into the process");
        }

        private static void Version(string headerFile)
        {
            string cmake = File.ReadAllText(Path.Combine(Path.GetDirectoryName(headerFile), "..", "CMakeLists.txt"));
            var project = Regex.Match(cmake, @"project\(\w+ VERSION (\d+)\.(\d+)\.(\d+)");
            Check.True(project.Success, "no project VERSION in CMakeLists.txt");
            string library = project.Groups[1].Value + "." + project.Groups[2].Value + "." + project.Groups[3].Value;
            Assembly assembly = typeof(Instrument).Assembly;
            Check.Equal(library + ".0", assembly.GetName().Version.ToString(), "AssemblyVersion");
            var file = (AssemblyFileVersionAttribute)Attribute.GetCustomAttribute(assembly, typeof(AssemblyFileVersionAttribute));
            Check.Equal(library + ".0", file == null ? null : file.Version, "AssemblyFileVersion");
            var informational = (AssemblyInformationalVersionAttribute)Attribute.GetCustomAttribute(
                assembly, typeof(AssemblyInformationalVersionAttribute));
            Check.Equal(library, informational == null ? null : informational.InformationalVersion,
                        "AssemblyInformationalVersion");
        }

        // Each public exception class and the code its standard constructors give.
        private static readonly Dictionary<Type, int> Codes = new Dictionary<Type, int> {
            { typeof(TarnoException), 0 }, { typeof(ExchangeException), -1 }, { typeof(ReplyTimeoutException), -1 },
            { typeof(RejectedException), -2 }, { typeof(ClosedException), -3 },
        };

        private static void StandardConstructors()
        {
            var found = typeof(Instrument).Assembly.GetExportedTypes().Where(t => typeof(Exception).IsAssignableFrom(t));
            Check.Equal(string.Join(" ", Codes.Keys.Select(t => t.Name).OrderBy(n => n)),
                        string.Join(" ", found.Select(t => t.Name).OrderBy(n => n)), "exception classes");
            var inner = new InvalidOperationException("inner");
            foreach (var entry in Codes)
            {
                Type type = entry.Key;
                Check.True(type.IsSerializable, type.Name + " is [Serializable]");
                ConstructorInfo restore = type.GetConstructor(BindingFlags.Instance | BindingFlags.NonPublic, null,
                                                              new[] { typeof(SerializationInfo), typeof(StreamingContext) }, null);
                Check.True(restore != null && restore.IsFamily, type.Name + " has a protected serialization constructor");
                var made = new[] {
                    new { Form = "()", Made = (TarnoException)Activator.CreateInstance(type), Message = (string)null, Inner = (Exception)null },
                    new { Form = "(message)", Made = (TarnoException)Activator.CreateInstance(type, "told"), Message = "told", Inner = (Exception)null },
                    new { Form = "(message, inner)", Made = (TarnoException)Activator.CreateInstance(type, "told", inner), Message = "told", Inner = (Exception)inner },
                };
                foreach (var m in made)
                {
                    string what = type.Name + m.Form;
                    Check.Equal(type, m.Made.GetType(), what + " type");
                    if (m.Message != null)
                        Check.Equal(m.Message, m.Made.Message, what + " Message");
                    Check.True(!string.IsNullOrEmpty(m.Made.Message), what + " has a message");
                    Check.Equal(m.Inner, m.Made.InnerException, what + " InnerException");
                    Check.Equal(entry.Value, m.Made.Code, what + " Code");
                    Check.Equal("", m.Made.Function, what + " Function");
                    Check.Equal(0, m.Made.Failures.Count, what + " Failures");
                }
            }
        }

        private static T RoundTripped<T>(T value)
        {
            var formatter = new BinaryFormatter();
            using (var stream = new MemoryStream())
            {
                formatter.Serialize(stream, value);
                stream.Position = 0;
                return (T)formatter.Deserialize(stream);
            }
        }

        private static TarnoException Thrown(TarnoException e)
        {
            try
            {
                throw e;
            }
            catch (TarnoException caught)
            {
                return caught;
            }
        }

        private static void RoundTrip()
        {
            var cases = new[] {
                Thrown(TarnoException.FromCode("TARNO_Idle", -1, new[] { "Communication error. Error code: -1", "" })),
                TarnoException.FromCode("TARNO_Info", -2, new[] { "Info command execute failed. Received message is: ERROR" }),
                TarnoException.FromCode("TARNO_Stop", -3, null),
                Library.ListFailure(-4),
                new ReplyTimeoutException("TARNO_IsData", TimeSpan.FromMilliseconds(1500)),
                new ExchangeException("TARNO_SetTCPTimeout", "not a TCP instrument"),
                new RejectedException("told", new FormatException("inner text")),
            };
            foreach (var original in cases)
            {
                var copy = RoundTripped(original);
                string what = original.GetType().Name + " of " + original.Function;
                Check.Equal(original.GetType(), copy.GetType(), what + " type");
                Check.Equal(original.Message, copy.Message, what + " Message");
                Check.Equal(original.Code, copy.Code, what + " Code");
                Check.Equal(original.Function, copy.Function, what + " Function");
                Check.True(original.Failures.SequenceEqual(copy.Failures),
                           what + " Failures: " + string.Join("|", copy.Failures));
                Check.Equal(original.StackTrace, copy.StackTrace, what + " StackTrace");
                Check.Equal(original.InnerException == null ? null : original.InnerException.Message,
                            copy.InnerException == null ? null : copy.InnerException.Message, what + " InnerException");
                var timeout = original as ReplyTimeoutException;
                if (timeout != null)
                    Check.Equal(timeout.Timeout, ((ReplyTimeoutException)(object)copy).Timeout, what + " Timeout");
            }
        }
    }
}
