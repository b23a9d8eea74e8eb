# The exported interface: the specified entry points, and the extensions in
# the header's section of their own.
set(TARNO_SPECIFIED_ENTRY_POINTS 57)
set(TARNO_EXTENSION_ENTRY_POINTS TARNO_GetLastFailure TARNO_SetReplyTimeout TARNO_Cancel)
