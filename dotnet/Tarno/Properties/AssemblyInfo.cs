using System.Reflection;
using System.Runtime.CompilerServices;

[assembly: AssemblyTitle("Tarno")]
[assembly: AssemblyDescription(".NET binding of TARNO.CommandLibrary")]
// The library's version (project VERSION in CMakeLists.txt).
[assembly: AssemblyVersion("0.1.0.0")]
[assembly: AssemblyFileVersion("0.1.0.0")]
[assembly: AssemblyInformationalVersion("0.1.0")]
[assembly: InternalsVisibleTo("Tarno.Tests")]
