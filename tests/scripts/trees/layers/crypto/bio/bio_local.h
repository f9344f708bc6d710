// A module-private header.
