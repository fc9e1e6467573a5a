"""The generators' one random source: a linear congruential generator whose
numbers are the same on every machine and Python version, so that the data
they write is byte for byte the same each run."""


class Lcg:
    def __init__(self, seed):
        self.state = seed

    def next(self):
        """The next number in [0, 1)."""
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return (self.state >> 8) / 16777216.0

    def between(self, lo, hi):
        return lo + (hi - lo) * self.next()

    def pick(self, items):
        return items[int(self.next() * len(items)) % len(items)]
