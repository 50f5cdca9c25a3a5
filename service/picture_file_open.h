// Opening a picture file for reading, and only if it is a regular file. A device (a port, the
// console, NUL), a pipe or a folder never comes to an end of file that the reader could wait
// for, so it is refused as a file that cannot be opened. One implementation per tree
// (picture_file_open_win.cpp, picture_file_open_posix.cpp), chosen by the build.
#pragma once

#include <cstdio>
#include <string>

namespace printer_core {

// The file at `path`, opened for shared binary reading; null when it cannot be opened or is not
// a regular file. The caller closes it with fclose.
std::FILE* OpenRegularFileForReading(const std::string& path);

}  // namespace printer_core
