#pragma once

#include <QString>

#include <functional>
#include <string>

// Appending a line to a file that other processes append to at the same time (the results log,
// the record of results sent): under an exclusive lock (flock), in one write of the whole text,
// made durable with fsync. Each line reaches the file whole or not at all.
namespace LockedAppend {

// What the file held when the lock was taken.
struct Before {
    bool empty = true;   // no bytes yet: the header goes first
    bool regular = true; // a regular file (not a device or a pipe)
    std::string head;    // its first bytes, as many as asked for (fewer in a short file)
};

// Appends `text(before)` to the file at `path`, creating its folder (mode 0700) and the file
// (0644) as needed. `text` is asked under the lock, so what it decides from the file's start
// (its header) holds for the write. A last line cut short (a crash of another writer, an edit
// by hand) gets its line end first. A short write is taken back, so the file never ends in
// half a line. Returns an empty string on success, else one line saying what failed.
QString append(const QString& path, std::size_t headBytes,
               const std::function<std::string(const Before&)>& text);

// Makes the folder and any missing parents (mode 0700, as a user's data folders are). On
// failure returns false and errno says why.
bool makeFolders(const QByteArray& folder);

} // namespace LockedAppend
