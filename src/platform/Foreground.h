#pragma once

// Which program may bring its window to the front. Windows lets only the program the user
// worked with last do it, or one it gave leave to; elsewhere the window manager decides and
// this does nothing.
namespace Foreground {

// Gives every other program leave to come to the front (until the user next types or clicks).
void allowOtherProcesses();

} // namespace Foreground
