using System.Reflection;
using System.Runtime.CompilerServices;

[assembly: AssemblyTitle("Tarno")]
[assembly: AssemblyDescription(".NET binding of TARNO.CommandLibrary")]
[assembly: AssemblyVersion("1.0.0.0")]
[assembly: InternalsVisibleTo("Tarno.Tests")]
