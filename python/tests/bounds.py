"""Range checks for values that pass through the records' 32-bit floats."""


def within(value: float, low: float, high: float) -> bool:
    """low <= value <= high, allowing the rounding of a 32-bit float."""
    slack = 1e-6 * max(abs(low), abs(high))
    return low - slack <= value <= high + slack
