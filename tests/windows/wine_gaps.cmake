# Read by ctest after the discovered test lists: cases whose Windows
# behaviour Wine does not reproduce, shown as "Disabled" in the Wine runs.
set(tarno_wine_gaps
  # Wine's recv reports a connection reset by the peer (RST) as an orderly
  # close (0 bytes), where Windows gives WSAECONNRESET.
  TcpFaultTest.ThePeerResettingTheConnectionEndsTheReaderWithConnectionReset
  SocketClientTest.ReceiveAfterResetGivesConnectionReset
  # Every Winsock call is a round trip to the Wine server: 128 MiB in 1024-byte
  # reads take longer than the 20 s reply time-out that the case relies on.
  TcpFaultTest.AStreamWithoutLineEndIsCappedAndTheConversationRecovers)
set_tests_properties(${tarno_wine_gaps} PROPERTIES DISABLED TRUE)

# TCP cases that need the Windows idle watcher and socket waits of the
# engine's Windows port, which the placeholders in src/core/windows and
# src/transport/windows do not give yet.
set(tarno_windows_engine_pending
  BoundedFaultTest.AFloodOfLinesBetweenCallsKeepsOnlyTheNewest
  BoundedFaultTest.AnInstrumentThatNeverGoesQuietStillOpens)
set_tests_properties(${tarno_windows_engine_pending} PROPERTIES DISABLED TRUE)
