// Removed once the archiver library has sources of its own.
