using System;
using System.Collections.Generic;
using System.Globalization;
using System.Linq;
using System.Reflection;
using System.Runtime.InteropServices;
using System.Text;
using System.Text.RegularExpressions;

namespace Tarno.Tests
{
    // The public records against their native ones: each property shows the
    // native field of its name, and each parameter reaches its native field.
    internal static class RecordTests
    {
        public static TestGroup Create()
        {
            return new TestGroup("records")
                .Add("every property of a record shows its native field", Records)
                .Add("every number of a parameter class reaches its native field", Parameters)
                .Add("ToString shows every field, numbers with a full stop in any culture", Texts);
        }

        private const BindingFlags Internal = BindingFlags.Instance | BindingFlags.NonPublic;

        private static Type PublicType(Type native)
        {
            return typeof(Instrument).Assembly.GetType("Tarno." + native.Name, true);
        }

        private static readonly Regex Word = new Regex("[A-Z]+(?![a-z])|[A-Z]?[a-z0-9]+");

        // The property of a native field: P_Pr_CTL is PPrCtl, auxStatus AuxStatus, FWH Fwh.
        private static string PropertyName(string field)
        {
            var name = new StringBuilder();
            foreach (Match word in Word.Matches(field))
                name.Append(char.ToUpperInvariant(word.Value[0]))
                    .Append(word.Value.Substring(1).ToLowerInvariant());
            return name.ToString();
        }

        // A value for field n of a native record, distinct from the others, and what its property shows.
        private static object NativeValue(FieldInfo field, int n, out object shown)
        {
            Type type = field.FieldType;
            int length = field.GetCustomAttributes(typeof(MarshalAsAttribute), false)
                             .Cast<MarshalAsAttribute>()
                             .Select(m => m.SizeConst)
                             .FirstOrDefault();
            if (type == typeof(byte[]))
            {
                string text = "text" + n;
                var bytes = new byte[length];
                Encoding.ASCII.GetBytes(text).CopyTo(bytes, 0);
                shown = text;
                return bytes;
            }
            if (type == typeof(float[]))
            {
                var values = Enumerable.Range(0, length).Select(i => n * 100 + i + 0.25f).ToArray();
                shown = string.Join(" ", values);
                return values;
            }
            if (type == typeof(long))
                return shown = (1L << 40) + n;
            if (type == typeof(int))
                return shown = n + 1;
            return shown = n + 1.5f;
        }

        private static object Shown(object value)
        {
            var list = value as IEnumerable<float>;
            return list == null ? value : string.Join(" ", list);
        }

        private static void Records()
        {
            var natives = new[] {
                typeof(NativeMethods.FetchDataRecord), typeof(NativeMethods.PeripheryRecord),
                typeof(NativeMethods.QfitRecord), typeof(NativeMethods.TrackPeakRecord),
                typeof(NativeMethods.InfoRecord),
            };
            foreach (Type native in natives)
            {
                Type record = PublicType(native);
                object filled = Activator.CreateInstance(native);
                var expected = new Dictionary<string, object>();
                FieldInfo[] fields = native.GetFields();
                for (int n = 0; n < fields.Length; ++n)
                {
                    object shown;
                    fields[n].SetValue(filled, NativeValue(fields[n], n, out shown));
                    expected[PropertyName(fields[n].Name)] = shown;
                }
                ConstructorInfo fromNative = record.GetConstructor(Internal, null, new[] { native }, null);
                object made = fromNative.Invoke(new[] { filled });
                PropertyInfo[] properties = record.GetProperties();
                Check.Equal(string.Join(" ", expected.Keys.OrderBy(k => k)),
                            string.Join(" ", properties.Select(p => p.Name).OrderBy(k => k)),
                            "properties of " + record.Name);
                foreach (var property in properties)
                    Check.Equal(expected[property.Name], Shown(property.GetValue(made)),
                                record.Name + "." + property.Name);
            }
        }

        // Each public record and parameter class, made with distinct values.
        private static IEnumerable<object> Made()
        {
            var natives = new[] {
                typeof(NativeMethods.FetchDataRecord), typeof(NativeMethods.PeripheryRecord),
                typeof(NativeMethods.QfitRecord), typeof(NativeMethods.TrackPeakRecord),
                typeof(NativeMethods.InfoRecord),
            };
            foreach (Type native in natives)
            {
                object filled = Activator.CreateInstance(native);
                FieldInfo[] fields = native.GetFields();
                for (int n = 0; n < fields.Length; ++n)
                {
                    object shown;
                    fields[n].SetValue(filled, NativeValue(fields[n], n, out shown));
                }
                yield return PublicType(native).GetConstructor(Internal, null, new[] { native }, null).Invoke(new[] { filled });
            }
            yield return new TecReading(20.25f, -0.5f);
            yield return new InstrumentEntry("TS0001", "0403&6001&TARNO&FTDI&/dev/ttyUSB0&");
            foreach (Type kind in new[] { typeof(QtfScanParams), typeof(OnPeakParams), typeof(PeakSweepParams), typeof(SweepLaserParams) })
            {
                ConstructorInfo make = kind.GetConstructors().Single();
                yield return make.Invoke(make.GetParameters()
                                             .Select((p, n) => p.ParameterType == typeof(int) ? (object)(-n - 1) : n + 0.125f)
                                             .ToArray());
            }
        }

        // A property's value as ToString must show it.
        private static string Written(object value)
        {
            var numbers = value as IEnumerable<float>;
            if (numbers != null)
                return "[" + string.Join(", ", numbers.Select(v => v.ToString("R", CultureInfo.InvariantCulture))) + "]";
            var formattable = value as IFormattable;
            return formattable != null ? formattable.ToString(null, CultureInfo.InvariantCulture) : (string)value;
        }

        private static void Texts()
        {
            var culture = System.Threading.Thread.CurrentThread.CurrentCulture;
            System.Threading.Thread.CurrentThread.CurrentCulture = new CultureInfo("de-DE");
            try
            {
                foreach (object made in Made())
                {
                    string type = made.GetType().Name;
                    string text = made.ToString();
                    Check.True(text.StartsWith(type + " { ") && text.EndsWith(" }"), type + ": " + text);
                    PropertyInfo[] properties = made.GetType().GetProperties();
                    string inside = ", " + text.Substring(type.Length + 3, text.Length - type.Length - 5) + ",";
                    foreach (var property in properties)
                        Check.Contains(", " + property.Name + " = " + Written(property.GetValue(made)) + ",", inside,
                                       type + "." + property.Name);
                    Check.Equal(properties.Length, Regex.Matches(text, " = ").Count, type + " fields shown: " + text);
                }
            }
            finally
            {
                System.Threading.Thread.CurrentThread.CurrentCulture = culture;
            }
        }

        private static void Parameters()
        {
            var kinds = new[] {
                typeof(QtfScanParams), typeof(OnPeakParams), typeof(PeakSweepParams), typeof(SweepLaserParams),
            };
            foreach (Type kind in kinds)
            {
                ParameterInfo[] parameters = kind.GetConstructors().Single().GetParameters();
                object[] values =
                    parameters.Select((p, n) => p.ParameterType == typeof(int) ? (object)(n + 1) : n + 1.5f).ToArray();
                object made = kind.GetConstructors().Single().Invoke(values);
                object native = kind.GetMethod("ToNative", Internal).Invoke(made, null);
                Type nativeType = native.GetType();
                Check.Equal(parameters.Length, kind.GetProperties().Length, "properties of " + kind.Name);
                Check.Equal(parameters.Length, nativeType.GetFields().Length, "native fields of " + kind.Name);
                for (int n = 0; n < parameters.Length; ++n)
                {
                    string name = kind.Name + ".P" + (n + 1);
                    Check.Equal("p" + (n + 1), parameters[n].Name, "parameter " + n + " of " + kind.Name);
                    Check.Equal(0.0, Convert.ToDouble(parameters[n].DefaultValue), "default of " + name);
                    Check.Equal(values[n], kind.GetProperty("P" + (n + 1)).GetValue(made), name);
                    Check.Equal(values[n], nativeType.GetField("p" + (n + 1)).GetValue(native), "native " + name);
                }
            }
        }
    }
}
