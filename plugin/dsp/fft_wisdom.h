// FFTW wisdom kept in the user's cache directory, so that a process after the first takes the
// measured FFT plans from a file instead of spending about a second measuring them again.
#pragma once

#include <mutex>
#include <string>

namespace audiofft {

// Guards every call into FFTW's planner and its wisdom, which are not thread-safe; the plan
// cache of the FFT layer plans under it. Process-wide.
std::mutex& fftwPlannerMutex();

// "<base>/velmor", base being xdgCacheHome when it is absolute (a relative one is ignored, as
// the XDG base-directory rules say), else home + "/.cache" when home is absolute; "" (no cache)
// otherwise. Nothing but the base comes from the arguments. [any]
std::string wisdomDirectory(const char* xdgCacheHome, const char* home);
// wisdomDirectory of XDG_CACHE_HOME and HOME. [main: reads the environment]
std::string wisdomDirectoryFromEnvironment();
// The file's name carries FFTW's version, the precision and the machine architecture, so that
// wisdom another build of FFTW wrote is never even read. [any]
std::string wisdomFileName();

// The contents of dir/wisdomFileName(); false (and text empty) when dir is not a directory of
// this user, or the file is missing, not a regular file, unreadable or too large to be wisdom.
// Never throws on I/O errors. [any]
bool readWisdomFile(const std::string& dir, std::string& text);
// Replaces dir/wisdomFileName() by text atomically: written to a temporary file in dir and
// renamed over it, so readers see the old file or the whole new one. Creates the base and dir
// (0700; never further parents) and the file 0600. Refuses a dir that is a symbolic link or
// another user's. False on any error, and then no temporary file is left. [any]
bool writeWisdomFile(const std::string& dir, const std::string& text);

// Adds the wisdom of dir's file to FFTW's; false when there is no usable file, and then FFTW's
// wisdom is as it was (FFTW drops a file it cannot read whole). [under fftwPlannerMutex]
bool importWisdom(const std::string& dir);
// Saves all of FFTW's wisdom as dir's file (writeWisdomFile). [under fftwPlannerMutex]
bool exportWisdom(const std::string& dir);

}  // namespace audiofft
