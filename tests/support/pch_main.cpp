// The carrier of the suites' precompiled header: it holds no test of its own.
