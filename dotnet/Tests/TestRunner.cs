using System;
using System.Collections.Generic;

namespace Tarno.Tests
{
    internal sealed class CheckFailed : Exception
    {
        public CheckFailed(string message) : base(message)
        {
        }
    }

    internal static class Check
    {
        public static void Equal<T>(T expected, T actual, string what)
        {
            if (!EqualityComparer<T>.Default.Equals(expected, actual))
                throw new CheckFailed(what + ": expected <" + expected + ">, got <" + actual + ">");
        }

        public static void True(bool condition, string what)
        {
            if (!condition)
                throw new CheckFailed(what);
        }

        public static void InRange(double low, double high, double actual, string what)
        {
            if (!(actual >= low && actual <= high))
                throw new CheckFailed(what + ": " + actual + " not within " + low + " to " + high);
        }

        public static void Contains(string part, string text, string what)
        {
            if (text == null || text.IndexOf(part, StringComparison.Ordinal) < 0)
                throw new CheckFailed(what + ": <" + text + "> does not contain <" + part + ">");
        }

        // The exception of exactly type T that action throws.
        public static T Throws<T>(Action action, string what) where T : Exception
        {
            try
            {
                action();
            }
            catch (Exception e)
            {
                if (e.GetType() == typeof(T))
                    return (T)e;
                throw new CheckFailed(what + ": expected " + typeof(T).Name + ", got " + e.GetType().Name + ": " +
                                      e.Message);
            }
            throw new CheckFailed(what + ": expected " + typeof(T).Name + ", nothing thrown");
        }
    }

    internal sealed class TestGroup
    {
        private readonly List<KeyValuePair<string, Action>> cases = new List<KeyValuePair<string, Action>>();

        public TestGroup(string name)
        {
            Name = name;
        }

        public string Name { get; }

        public TestGroup Add(string name, Action test)
        {
            cases.Add(new KeyValuePair<string, Action>(name, test));
            return this;
        }

        public IEnumerable<KeyValuePair<string, Action>> Cases
        {
            get { return cases; }
        }
    }

    internal sealed class TestRunner
    {
        private int passed;
        private int failed;

        // TARNO_TEST_FILTER=TEXT runs only the tests whose name contains TEXT.
        private readonly string filter = Environment.GetEnvironmentVariable("TARNO_TEST_FILTER");

        public void Run(TestGroup group)
        {
            foreach (var test in group.Cases)
            {
                string name = group.Name + "." + test.Key;
                if (!string.IsNullOrEmpty(filter) && name.IndexOf(filter, StringComparison.Ordinal) < 0)
                    continue;
                var started = DateTime.UtcNow;
                try
                {
                    test.Value();
                    ++passed;
                    Console.WriteLine("PASS " + name + " (" + (DateTime.UtcNow - started).TotalSeconds.ToString("0.0") +
                                      " s)");
                }
                catch (Exception e)
                {
                    ++failed;
                    Console.WriteLine("FAIL " + name + ": " + (e is CheckFailed ? e.Message : e.ToString()));
                }
            }
        }

        // A group that cannot be set up counts as one failure.
        public void Fail(string name, Exception e)
        {
            ++failed;
            Console.WriteLine("FAIL " + name + ": " + e.Message);
        }

        public int Finish()
        {
            Console.WriteLine(passed + " passed, " + failed + " failed");
            return failed == 0 ? 0 : 1;
        }
    }
}
