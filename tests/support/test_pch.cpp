// The owner of the tests' shared precompiled header (tests/CMakeLists.txt):
// a library needs a source, and this one has nothing else to do.
