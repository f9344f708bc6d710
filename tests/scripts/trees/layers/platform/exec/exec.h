// A stand-in of the fixture tree.
