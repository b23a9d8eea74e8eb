using System;
using System.Linq;

namespace Tarno.Tests
{
    // Parts of the binding that need no instrument.
    internal static class UnitTests
    {
        public static TestGroup Create()
        {
            return new TestGroup("unit")
                .Add("device list text into pairs", DeviceList)
                .Add("result codes to exception classes", ResultCodes)
                .Add("device list failures in the list's own terms", ListFailures)
                .Add("text arguments that would break the command line", TextArguments)
                .Add("texts from zero-filled and full buffers", TextBuffers);
        }

        private static void DeviceList()
        {
            var cases = new[] {
                new { Text = "", Pairs = new string[0] },
                new { Text = "TS0001,0403&6001&TARNO&FTDI&/dev/ttyUSB0&", Pairs = new[] { "TS0001", "0403&6001&TARNO&FTDI&/dev/ttyUSB0&" } },
                new { Text = "A,a,B,b,C,c", Pairs = new[] { "A", "a", "B", "b", "C", "c" } },
                new { Text = "/dev/ttyACM0,", Pairs = new[] { "/dev/ttyACM0", "" } },
                new { Text = "odd", Pairs = new[] { "odd", "" } },
            };
            foreach (var c in cases)
            {
                var list = Library.ParseList(c.Text);
                Check.Equal(c.Pairs.Length / 2, list.Count, "pairs of '" + c.Text + "'");
                for (int i = 0; i < list.Count; ++i)
                {
                    Check.Equal(c.Pairs[2 * i], list[i].Serial, "id " + i + " of '" + c.Text + "'");
                    Check.Equal(c.Pairs[2 * i + 1], list[i].Description, "description " + i + " of '" + c.Text + "'");
                }
            }
        }

        private static void ResultCodes()
        {
            var cases = new[] {
                new { Code = -1, Type = typeof(ExchangeException), Message = "TARNO_X failed (-1): no reply within 20 s" },
                new { Code = -2, Type = typeof(RejectedException), Message = "TARNO_X failed (-2): the reply was refused" },
                new { Code = -3, Type = typeof(ClosedException), Message = "TARNO_X failed (-3): the handle is closing; nothing was sent" },
                new { Code = -4, Type = typeof(TarnoException), Message = "TARNO_X failed (-4): result -4" },
            };
            foreach (var c in cases)
            {
                var empty = TarnoException.FromCode("TARNO_X", c.Code, null);
                Check.Equal(c.Type, empty.GetType(), "class for " + c.Code);
                Check.Equal(c.Code, empty.Code, "code of " + c.Type.Name);
                Check.Equal(c.Message, empty.Message, "message without texts for " + c.Code);
                Check.Equal(0, empty.Failures.Count, "failures without texts for " + c.Code);

                var blank = TarnoException.FromCode("TARNO_X", c.Code, new[] { "" });
                Check.Equal(c.Message, blank.Message, "message with an empty text for " + c.Code);
                Check.Equal(1, blank.Failures.Count, "empty text kept for " + c.Code);

                var texts = new[] { "first text", "", "second text" };
                var full = TarnoException.FromCode("TARNO_X", c.Code, texts);
                Check.Equal("TARNO_X failed (" + c.Code + "): first text; second text", full.Message, "message with texts for " + c.Code);
                Check.True(full.Failures.SequenceEqual(texts), "failures kept for " + c.Code);
                texts[0] = "changed";
                Check.Equal("first text", full.Failures[0], "failures copied for " + c.Code);
            }
        }

        private static void ListFailures()
        {
            var cases = new[] {
                new { Code = -1, Message = "TARNO_list failed (-1): buffer null or size below 4" },
                new { Code = -2, Message = "TARNO_list failed (-2): work area not available" },
                new { Code = -3, Message = "TARNO_list failed (-3): text longer than the buffer" },
                new { Code = -4, Message = "TARNO_list failed (-4): list processing failed" },
                new { Code = -9, Message = "TARNO_list failed (-9): result -9" },
            };
            foreach (var c in cases)
            {
                var e = Library.ListFailure(c.Code);
                Check.Equal(typeof(TarnoException), e.GetType(), "class for " + c.Code);
                Check.Equal(c.Code, e.Code, "code");
                Check.Equal("TARNO_list", e.Function, "function for " + c.Code);
                Check.Equal(c.Message, e.Message, "message for " + c.Code);
            }
        }

        private static void TextArguments()
        {
            var cases = new[] {
                new { Text = (string)null, Thrown = typeof(ArgumentNullException) },
                new { Text = "192.168.0.9\r", Thrown = typeof(ArgumentException) },
                new { Text = "key\nMEASure:STOP", Thrown = typeof(ArgumentException) },
                new { Text = "cut\0short", Thrown = typeof(ArgumentException) },
                new { Text = "10,0,0,5,24", Thrown = (Type)null },
                new { Text = "", Thrown = (Type)null },
            };
            foreach (var c in cases)
            {
                Type thrown = null;
                try
                {
                    AnsiText.CheckArgument(c.Text, "text");
                }
                catch (Exception e)
                {
                    thrown = e.GetType();
                }
                Check.Equal(c.Thrown, thrown, "exception for " + Shown(c.Text));
            }
        }

        private static string Shown(string text)
        {
            if (text == null)
                return "null";
            return "'" + text.Replace("\r", "\\r").Replace("\n", "\\n").Replace("\0", "\\0") + "'";
        }

        private static void TextBuffers()
        {
            var zeroFilled = new byte[16];
            zeroFilled[0] = (byte)'O';
            zeroFilled[1] = (byte)'K';
            Check.Equal("OK", AnsiText.FromBytes(zeroFilled), "zero-terminated text");
            var full = Enumerable.Repeat((byte)'x', 8).ToArray();
            Check.Equal("xxxxxxxx", AnsiText.FromBytes(full), "text filling its buffer");
            Check.Equal("xxx", AnsiText.FromBytes(full, 3), "text of a given length");
            Check.Equal("", AnsiText.FromBytes(new byte[4]), "empty buffer");
            var latin1 = new byte[] { (byte)'A', 0xB0, (byte)'C', 0 };
            string mixed = AnsiText.FromBytes(latin1);
            Check.True(mixed.Length == 3 && mixed[0] == 'A' && mixed[2] == 'C', "byte that is not UTF-8: " + mixed);
        }
    }
}
