// The object the test programs' shared precompiled header is built for; it
// holds nothing of its own.
