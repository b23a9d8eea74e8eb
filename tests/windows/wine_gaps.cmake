# Read by ctest after the discovered test lists: cases whose Windows
# behaviour Wine does not reproduce, shown as "Disabled" in the Wine runs.
set(tarno_wine_gaps
  # Wine's recv reports a connection reset by the peer (RST) as an orderly
  # close (0 bytes), where Windows gives WSAECONNRESET.
  TcpFaultTest.ThePeerResettingTheConnectionEndsTheReaderWithConnectionReset
  SocketClientTest.ReceiveAfterResetGivesConnectionReset
  # Every Winsock call is a round trip to the Wine server: 128 MiB in 1024-byte
  # reads take longer than the 20 s reply time-out that the case relies on.
  TcpFaultTest.AStreamWithoutLineEndIsCappedAndTheConversationRecovers
  # The same round trips: the idle watcher takes about a tenth of the 32 MiB
  # of 1024-byte lines in the two seconds the case gives it, so the flood is
  # still coming when the next command is written.
  BoundedFaultTest.AFloodOfLinesBetweenCallsIsDropped
  # The same round trips: 64 MiB of over-long lines are still coming when the
  # next command is written, half a second after they were sent.
  ConversationTest.OverLongLinesBetweenCallsLeaveNoMemoryBehind
  # The same round trips: under load the 20 MiB command's sends and waits
  # outlast the bound the case sets on the failed write (8 s seen for 2.5 s).
  BoundedFaultTest.AWriteThePeerDoesNotTakeEndsAtTheReplyTimeout
  BoundedFaultTest.AWriteThePeerDoesNotTakeEndsAtTheTcpTimeout)
set_tests_properties(${tarno_wine_gaps} PROPERTIES DISABLED TRUE)
