// The archiver library: LZH archives made and extracted through one entry
// point that takes a command line in the archiver's own syntax.
//
//   a [-switches] ARCHIVE [BASEDIR/] NAME...   add files and directories
//   x [-switches] ARCHIVE [DESTDIR/] [NAME...] extract with stored paths
//   t [-switches] ARCHIVE                       test every member
//   l [-switches] ARCHIVE                       list into the output buffer
//
// The command line is in code page 932, as the system hands it over; names
// in double quotes may hold blanks. A token after the archive that ends in
// "/" is the base (a) or destination (x) directory. Switches ("-d1",
// "-r2a1") are accepted and do not change what a and x do.
//
// The library never prints and never exits; it returns 0 or one of the
// codes below, and may leave a short text in the output buffer.
//
// Rooted members ("\dir\file", "/dir/file") extract below the destination
// without their leading separators. Unsafe members: a member whose path
// begins with a drive ("C:"), has a ".." component or a NUL byte, or is
// empty, and a link whose target is absolute or leads out of the
// destination, is not extracted; the other members still are, and the call
// returns kErrorFileOpen (0x800D). No member is written through a link:
// directories are entered without following links and files and links are
// put in place by a rename.
//
// Calls that would do nothing fail: "x" with a name that matches no member
// returns kErrorFileOpen (the members that matched still extract) and
// leaves those names in the output buffer, one a line; "a" with no names
// returns kErrorCommand and writes no archive.
#pragma once

namespace vu::unlha {

inline constexpr int kOk = 0;
inline constexpr int kErrorDiskSpace = 0x8005;      // the disk is full
inline constexpr int kErrorReadOnly = 0x8006;       // the file to extract onto is read-only (kept)
inline constexpr int kErrorUnknownMethod = 0x8008;  // method no decoder knows
inline constexpr int kErrorVersion = 0x800B;        // header level above 3
inline constexpr int kErrorChecksum = 0x800C;       // data CRC-16 differs
inline constexpr int kErrorFileOpen = 0x800D;       // a file to add or extract cannot be opened; unsafe member; name matching nothing
inline constexpr int kErrorMakeDirectory = 0x8012;  // a folder cannot be made; destination missing
inline constexpr int kErrorWrite = 0x8013;          // writing an extracted file failed
inline constexpr int kErrorHuffman = 0x8014;        // compressed data ends early
inline constexpr int kErrorHeaderChecksum = 0x8016; // header checksum or CRC differs
inline constexpr int kErrorHeaderBroken = 0x8017;   // header cut short or inconsistent
inline constexpr int kErrorArchiveOpen = 0x8018;    // archive missing or not a file
inline constexpr int kErrorNoArchiveName = 0x8019;  // no archive named
inline constexpr int kErrorArchiveRead = 0x801A;    // reading the archive failed
inline constexpr int kErrorNotArchive = 0x801B;     // not an LZH archive
inline constexpr int kErrorCommand = 0x801C;        // command or switch not understood; nothing to add
inline constexpr int kErrorMemory = 0x801D;         // out of memory; member too large
inline constexpr int kErrorTempFile = 0x8025;       // temporary archive cannot be made
inline constexpr int kErrorPathTooLong = 0x8026;    // a stored path longer than a header holds
inline constexpr int kErrorDuplicateName = 0x8028;  // two files would be stored under one name

}  // namespace vu::unlha

// The entry point. `window` is the caller's window (unused here: the library
// shows nothing). `output` receives up to size-1 bytes of text and a NUL.
extern "C" int Unlha(void* window, const char* command_line, char* output,
                     unsigned long size);
