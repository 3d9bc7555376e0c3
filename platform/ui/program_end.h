// The end of a Qt program, once its windows are closed and its settings
// written (every setting reaches its file when it is written).
//
// What Qt's own teardown still does then (freeing font caches and faces,
// unloading plugins, closing the display connection) leaves nothing behind
// that the end of the process does not, and it costs a start-and-stop of a
// window several milliseconds. So the process ends at once, after the
// standard streams are flushed. The one exception is the clipboard: while
// the program owns the clipboard or the selection, Qt's teardown hands
// their contents to the desktop's clipboard manager, so a copied listing
// outlives the program; then the end goes the usual way.
#pragma once

namespace vu::ui {

// Flushes stdout, stderr and every open stdio stream and ends the process
// with `code`, unless Qt must tear down for the clipboard's sake: then it
// returns `code` for main to return. Call it with the application alive.
int EndProgram(int code);

}  // namespace vu::ui
