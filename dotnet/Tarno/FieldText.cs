using System;
using System.Collections.Generic;
using System.Globalization;
using System.Linq;
using System.Text;

namespace Tarno
{
    // The ToString text of the records and parameters:
    // "QfitRecord { FCenter = 12500, Fwh = 0, Q = 2100 }", numbers as the
    // shortest text that reads back the same, with a full stop as decimal
    // point whatever the culture; a list of numbers as "[1, 2.5]".
    internal static class FieldText
    {
        // namesAndValues: name, value, name, value...
        public static string Of(string type, params object[] namesAndValues)
        {
            var text = new StringBuilder(type).Append(" {");
            for (int i = 0; i + 1 < namesAndValues.Length; i += 2)
                text.Append(i == 0 ? " " : ", ").Append(namesAndValues[i]).Append(" = ").Append(Value(namesAndValues[i + 1]));
            return text.Append(" }").ToString();
        }

        private static string Value(object value)
        {
            var numbers = value as IEnumerable<float>;
            if (numbers != null)
                return "[" + string.Join(", ", numbers.Select(Number)) + "]";
            if (value is float)
                return Number((float)value);
            var formattable = value as IFormattable;
            if (formattable != null)
                return formattable.ToString(null, CultureInfo.InvariantCulture);
            return value == null ? "null" : value.ToString();
        }

        private static string Number(float value)
        {
            return value.ToString("R", CultureInfo.InvariantCulture);
        }
    }
}
