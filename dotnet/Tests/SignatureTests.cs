using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Reflection;
using System.Runtime.InteropServices;
using System.Text.RegularExpressions;

namespace Tarno.Tests
{
    // Each interop declaration against its prototype in the C header: the
    // result and every parameter in the type the marshaller must pass.
    internal static class SignatureTests
    {
        public static TestGroup Create(string headerFile)
        {
            return new TestGroup("signatures").Add("every declaration has the header's result and parameter types",
                                                   () => Declarations(headerFile));
        }

        // C type (blanks removed) to the managed types that pass it.
        private static readonly Dictionary<string, string[]> Accepted = new Dictionary<string, string[]> {
            { "void", new[] { "Void" } },
            { "int32_t", new[] { "Int32" } },
            { "uint32_t", new[] { "UInt32" } },
            { "float", new[] { "Single" } },
            { "TARNO_HANDLE", new[] { "InstrumentHandle", "IntPtr" } },
            { "TARNO_SOCKET", new[] { "SocketHandle", "IntPtr" } },
            { "constchar*", new[] { "String", "Byte[]" } },  // a text, or the bytes of SC_Send
            { "char*", new[] { "Byte[]" } },
            { "int32_t*", new[] { "Int32&" } },
            { "float*", new[] { "Single&" } },
        };

        // A pointer to a record is the record by reference.
        private static string[] AcceptedFor(string cType)
        {
            string[] names;
            if (Accepted.TryGetValue(cType, out names))
                return names;
            var record = Regex.Match(cType, @"\A(?:const)?(\w+)\*\z");
            Check.True(record.Success, "no managed type for the C type " + cType);
            return new[] { record.Groups[1].Value + "&" };
        }

        private static void Declarations(string headerFile)
        {
            var methods = typeof(NativeMethods)
                              .GetMethods(BindingFlags.Static | BindingFlags.NonPublic)
                              .Where(m => m.GetCustomAttributes(typeof(DllImportAttribute), false).Any())
                              .ToDictionary(m => m.Name);
            string header = File.ReadAllText(headerFile);
            var prototypes = Regex.Matches(header, @"TARNO_API\s+(\w+\s*\**)\s*TARNO_CALL\s+(\w+)\s*\(([^)]*)\)");
            // Every line that starts a prototype: a header the pattern misreads fails here.
            int lines = Regex.Matches(header, @"^TARNO_API\b", RegexOptions.Multiline).Count;
            Check.True(lines > 0, "no prototype in the header");
            Check.Equal(lines, prototypes.Count, "prototypes found in the header");
            foreach (Match prototype in prototypes)
            {
                string name = prototype.Groups[2].Value;
                MethodInfo method;
                Check.True(methods.TryGetValue(name, out method), "no declaration of " + name);
                Expect(prototype.Groups[1].Value, method.ReturnType, name + " result");
                string list = prototype.Groups[3].Value.Trim();
                string[] cParameters = list == "void" ? new string[0] : list.Split(',');
                ParameterInfo[] parameters = method.GetParameters();
                Check.Equal(cParameters.Length, parameters.Length, name + " parameter count");
                for (int i = 0; i < parameters.Length; ++i)
                {
                    // "const char* serialNumber": the type is what precedes the name.
                    string cType = Regex.Replace(cParameters[i].Trim(), @"\w+\z", "");
                    string what = name + " parameter " + parameters[i].Name;
                    Expect(cType, parameters[i].ParameterType, what);
                    if (parameters[i].ParameterType == typeof(string))
                        ExpectNarrowText(parameters[i], what);
                }
            }
        }

        private static void Expect(string cType, Type managed, string what)
        {
            string normalised = Regex.Replace(cType, @"\s+", "");
            string[] names = AcceptedFor(normalised);
            Check.True(names.Contains(managed.Name), what + ": " + managed.Name + " for " + normalised);
        }

        // The header's texts are narrow: one byte per character unit, zero-terminated.
        private static void ExpectNarrowText(ParameterInfo parameter, string what)
        {
            var marshal = parameter.GetCustomAttributes(typeof(MarshalAsAttribute), false)
                              .Cast<MarshalAsAttribute>()
                              .SingleOrDefault();
            Check.True(marshal != null && marshal.Value == UnmanagedType.LPStr, what + " marshalled as LPStr");
        }
    }
}
