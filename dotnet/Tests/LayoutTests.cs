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
                .Add("every exported function is declared, cdecl", () => Exports(headerFile));
        }

        private static Type[] RecordTypes()
        {
            return typeof(NativeMethods).GetNestedTypes(BindingFlags.NonPublic).Where(t => t.IsValueType).ToArray();
        }

        private static void Records(string layoutFile)
        {
            var types = RecordTypes().ToDictionary(t => t.Name);
            var seenTypes = new HashSet<string>();
            var seenFields = new HashSet<string>();
            foreach (string line in File.ReadAllLines(layoutFile))
            {
                string[] parts = line.Split(' ');
                Check.Equal(2, parts.Length, "layout line '" + line + "'");
                int expected = int.Parse(parts[1]);
                string[] name = parts[0].Split('.');
                Type type;
                Check.True(types.TryGetValue(name[0], out type), "no interop record " + name[0]);
                if (name.Length == 1)
                {
                    seenTypes.Add(name[0]);
                    Check.Equal(expected, Marshal.SizeOf(type), "size of " + name[0]);
                }
                else
                {
                    seenFields.Add(parts[0]);
                    Check.True(type.GetField(name[1]) != null, "no field " + parts[0]);
                    Check.Equal(expected, (int)Marshal.OffsetOf(type, name[1]), "offset of " + parts[0]);
                }
            }
            foreach (var type in types.Values)
            {
                Check.True(seenTypes.Contains(type.Name), "interop record " + type.Name + " missing from the C side");
                Check.True(type.IsLayoutSequential, type.Name + " has sequential layout");
                foreach (var field in type.GetFields())
                    Check.True(seenFields.Contains(type.Name + "." + field.Name),
                               "field " + type.Name + "." + field.Name + " missing from the C side");
            }
        }

        private static void Exports(string headerFile)
        {
            var exported = new SortedSet<string>(
                Regex.Matches(File.ReadAllText(headerFile), @"TARNO_CALL\s+(\w+)\s*\(").Cast<Match>().Select(
                    m => m.Groups[1].Value));
            Check.True(exported.Count > 50, "functions found in the header: " + exported.Count);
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
                Check.Equal("TARNO.CommandLibrary", import.Value, "library of " + method.Name);
            }
            Check.Equal(string.Join(" ", exported), string.Join(" ", declared), "declared functions");
        }
    }
}
