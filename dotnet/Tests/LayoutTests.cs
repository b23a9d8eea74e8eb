using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Reflection;
using System.Runtime.InteropServices;
using System.Text.RegularExpressions;

namespace Tarno.Tests
{
    // The interop declarations against the C header: record layouts as the C
    // compiler lays them out, and one declaration per exported function.
    internal static class LayoutTests
    {
        public static TestGroup Create(string layoutFile, string headerFile)
        {
            return new TestGroup("layout")
                .Add("record sizes and field offsets match the C compiler's", () => Records(layoutFile))
                .Add("every exported function is declared, cdecl", () => Exports(headerFile))
                .Add("every instrument function has a method", () => Methods(headerFile));
        }

        // The method's name: the function's words (TARNO_GetIPAddress: Get IP Address) each
        // capitalised (GetIpAddress), but where that would read wrong.
        private static readonly Dictionary<string, string> MethodNameExceptions = new Dictionary<string, string> {
            { "TARNO_Open", "SystemOpen" },  // instrument commands; Dispose() closes the handle
            { "TARNO_Close", "SystemClose" },
            { "TARNO_GetIPDNS", "GetIpDns" },  // two abbreviations in a row
            { "TARNO_SetIPDNS", "SetIpDns" },
        };

        private static string MethodName(string function)
        {
            string name;
            if (MethodNameExceptions.TryGetValue(function, out name))
                return name;
            var words = Regex.Matches(function.Substring("TARNO_".Length), @"[A-Z]+(?=[A-Z][a-z]|_|$)|[A-Z][a-z]+|[a-z]+|\d+");
            return string.Concat(words.Cast<Match>().Select(w => w.Value.Substring(0, 1) + w.Value.Substring(1).ToLowerInvariant()));
        }

        private static void Methods(string headerFile)
        {
            string header = File.ReadAllText(headerFile);
            int start = header.IndexOf("/* Instrument functions", StringComparison.Ordinal);
            int end = header.IndexOf("/* Extensions", StringComparison.Ordinal);
            Check.True(start >= 0 && end > start, "the header's Instrument functions section");
            var functions = Regex.Matches(header.Substring(start, end - start), @"TARNO_CALL\s+(\w+)\s*\(")
                                .Cast<Match>()
                                .Select(m => m.Groups[1].Value)
                                .ToList();
            Check.True(functions.Count > 0, "no instrument function in the header");
            var methods = new HashSet<string>(typeof(Instrument).GetMethods(BindingFlags.Instance | BindingFlags.Public)
                                                  .Select(m => m.Name));
            foreach (string function in functions)
                Check.True(methods.Contains(MethodName(function)), "no method " + MethodName(function) + " for " + function);
        }

        private static Type[] RecordTypes()
        {
            return typeof(NativeMethods).GetNestedTypes(BindingFlags.NonPublic).Where(t => t.IsValueType).ToArray();
        }

        // One line of the C layout: "Record size S align A" or "Record.field offset O size S type T".
        private sealed class LayoutLine
        {
            public string Record, Field, Type;
            public int Offset, Size;

            public static LayoutLine Parse(string line)
            {
                string[] parts = line.Split(' ');
                string[] name = parts[0].Split('.');
                bool isField = name.Length == 2;
                Check.True(parts.Length == (isField ? 7 : 5) && name.Length <= 2 &&
                               parts[isField ? 1 : 3] == (isField ? "offset" : "align") &&
                               parts[isField ? 3 : 1] == "size",
                           "layout line '" + line + "'");
                var parsed = new LayoutLine { Record = name[0], Size = int.Parse(parts[isField ? 4 : 2]) };
                if (isField)
                {
                    parsed.Field = name[1];
                    parsed.Offset = int.Parse(parts[2]);
                    parsed.Type = parts[6];
                }
                return parsed;
            }
        }

        private static readonly Dictionary<Type, string> ElementTypes = new Dictionary<Type, string> {
            { typeof(int), "int32" }, { typeof(long), "int64" }, { typeof(float), "float" }, { typeof(byte), "char" },
        };

        private static string ElementType(Type type)
        {
            string name;
            Check.True(ElementTypes.TryGetValue(type, out name), "no C type for " + type.Name);
            return name;
        }

        // The length of an array field, which sequential layout embeds in the record.
        private static int ArrayLength(FieldInfo field)
        {
            var marshal = field.GetCustomAttributes(typeof(MarshalAsAttribute), false).Cast<MarshalAsAttribute>().Single();
            Check.Equal(UnmanagedType.ByValArray, marshal.Value, "marshalling of " + field.Name);
            return marshal.SizeConst;
        }

        // The C type of an interop field as the layout names it ("int32", "char[20]"), and its size.
        private static string CType(FieldInfo field)
        {
            Type type = field.FieldType;
            return type.IsArray ? ElementType(type.GetElementType()) + "[" + ArrayLength(field) + "]" : ElementType(type);
        }

        private static int CSize(FieldInfo field)
        {
            Type type = field.FieldType;
            return type.IsArray ? ArrayLength(field) * Marshal.SizeOf(type.GetElementType()) : Marshal.SizeOf(type);
        }

        private static void Records(string layoutFile)
        {
            var types = RecordTypes().ToDictionary(t => t.Name);
            var expected = new Dictionary<string, List<string>>();
            foreach (string text in File.ReadAllLines(layoutFile))
            {
                LayoutLine line = LayoutLine.Parse(text);
                Type type;
                Check.True(types.TryGetValue(line.Record, out type), "no interop record " + line.Record);
                if (line.Field == null)
                {
                    Check.True(!expected.ContainsKey(line.Record), "record " + line.Record + " listed once");
                    expected[line.Record] = new List<string>();
                    Check.Equal(line.Size, Marshal.SizeOf(type), "size of " + line.Record);
                    continue;
                }
                string name = line.Record + "." + line.Field;
                Check.True(expected.ContainsKey(line.Record), name + " follows its record's line");
                expected[line.Record].Add(line.Field);
                FieldInfo field = type.GetField(line.Field);
                Check.True(field != null, "no field " + name);
                Check.Equal(line.Offset, (int)Marshal.OffsetOf(type, line.Field), "offset of " + name);
                Check.Equal(line.Size, CSize(field), "size of " + name);
                Check.Equal(line.Type, CType(field), "type of " + name);
            }
            foreach (var type in types.Values)
            {
                Check.True(expected.ContainsKey(type.Name), "interop record " + type.Name + " missing from the C side");
                Check.True(type.IsLayoutSequential, type.Name + " has sequential layout");
                // Declaration order, which sequential layout follows.
                Check.Equal(string.Join(" ", expected[type.Name]),
                            string.Join(" ", type.GetFields().OrderBy(f => (int)Marshal.OffsetOf(type, f.Name))
                                                 .Select(f => f.Name)),
                            "fields of " + type.Name);
            }
        }

        private static void Exports(string headerFile)
        {
            string header = File.ReadAllText(headerFile);
            var exported = new SortedSet<string>(
                Regex.Matches(header, @"TARNO_CALL\s+(\w+)\s*\(").Cast<Match>().Select(m => m.Groups[1].Value));
            // Every line that starts a prototype: a header the pattern misreads fails here.
            int prototypes = Regex.Matches(header, @"^TARNO_API\b", RegexOptions.Multiline).Count;
            Check.True(prototypes > 0, "no prototype in the header");
            Check.Equal(prototypes, exported.Count, "functions found in the header");
            var declared = new SortedSet<string>();
            foreach (var method in typeof(NativeMethods).GetMethods(BindingFlags.Static | BindingFlags.NonPublic))
            {
                var import = method.GetCustomAttributes(typeof(DllImportAttribute), false)
                                 .Cast<DllImportAttribute>()
                                 .FirstOrDefault();
                if (import == null)
                    continue;
                declared.Add(method.Name);
                Check.Equal(CallingConvention.Cdecl, import.CallingConvention, "calling convention of " + method.Name);
                // With ".dll": .NET Framework on Windows passes the name to LoadLibrary as it is.
                Check.Equal("TARNO.CommandLibrary.dll", import.Value, "library of " + method.Name);
            }
            Check.Equal(string.Join(" ", exported), string.Join(" ", declared), "declared functions");
        }
    }
}
