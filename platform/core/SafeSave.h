#pragma once
// Saves that replace a file write a temporary beside it and rename it over the
// file when complete, so that a failure or a kill at any point leaves the old
// file or the new one, never a broken one. The temporary is created
// exclusively (CFile::modeCreateExclusive, or modeCreateNew for private
// files): a link or file planted at its name makes the save fail instead of
// writing through it.
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

// A temporary file name beside target, "<target>.~<process id>-<16 hex
// digits>.tmp": unique between objects and processes (also processes forked
// from one parent), and not predictable.
std::string MakeTempName(const std::string& target);
// Removes the temporaries of target that saves killed before they finished
// left behind: files named as MakeTempName names them, for exactly this
// target, of processes that no longer exist. Failures are ignored.
void RemoveStaleTemps(const std::string& target);
// What a save calls before it creates its temporary: RemoveStaleTemps, then
// a new name.
std::string PrepareTempFor(const std::string& target);
// The file a write to path replaces: the target of a symbolic link, so that
// the link survives.
std::string ResolveWriteTarget(const std::string& path);
// Renames temp over target, giving it target's permissions; on failure temp
// is removed and a CFileException with pathForErrors is thrown.
void ReplaceWithTemp(const std::string& temp, const std::string& target, const std::string& pathForErrors);
// A whole save of bytes to path made of the helpers above: the target a link
// at path names, its stale temporaries removed, a temporary created
// exclusively, written, made durable and renamed over the target. Throws
// CFileException naming path; the temporary is removed then.
void SaveFileSafely(const std::string& path, std::string_view bytes);
// The same for a file made of several pieces, written in order without
// joining them first (large blocks need no second copy in memory).
void SaveFileSafely(const std::string& path, std::initializer_list<std::string_view> pieces);
// A new empty file put at path, open for reading and writing ("wb+"): made
// as a temporary beside it, exclusively and without following links, and
// renamed over path, so that whatever stood there (a link included) is
// replaced and nothing it pointed to is touched. nullptr on failure.
std::FILE* ReplaceWithNewFile(const std::string& path);
// Whether a new file can be made in the folder of target: a temporary beside
// it is created exclusively and removed again. Throws CFileException naming
// target when it cannot.
void CheckCanCreateBeside(const std::string& target);
// A process with this id exists (it may belong to someone else).
bool ProcessExists(long pid);
