#pragma once
// What the parts of the record of saves share: the record's folder and notes (SaveRecord.cpp), the
// settling of what a kill left in one folder (SaveRecordSettle.cpp) and the start-up clean-up of
// every note (SaveRecordStart.cpp).

#include "platform/core/SaveRecord.h"

#include <string>
#include <vector>

namespace platform {

inline constexpr const char* SetFolderPrefix = ".save~tmp";
inline constexpr const char* OwnerName = "owner";

// An open, locked descriptor on path; -1 when it cannot be had.
int LockFile(const std::string& path, bool create);
void Unlock(int& fd);

// The record's folder as set or by default, whether or not it is there.
std::string RecordFolderPath();
// The record's folder, made on demand. Only a folder of this user's that no one else may write in
// is trusted: anything else gets an empty answer, and problem (when given) says what is wrong.
std::string RecordFolder(std::string* problem = nullptr);
// The files of the record folder with the given extension: the notes (.set), the half-written
// ones (.new), the folders' lock files (.lock).
std::vector<std::string> RecordFiles(const std::string& records, const char* extension);

// What reading one of the small files the clean-ups decide by found: the file read whole, nothing
// under that name, what this program cannot have written there (a link, a FIFO or anything else
// but a regular file, a file beyond limit), or a file that cannot be read now (an I/O error, a
// permission: error gets errno).
enum class FileRead { Whole, Missing, Foreign, Failed };
FileRead ReadOwnFile(const std::string& path, std::string& text, size_t limit, int& error);

// A note as read from the record.
struct Noted {
    std::string path;
    RecordEntry entry;
};
// A note that names no set to settle now: one of a later version of the program, left for that
// version; one that cannot be read now (why says so), kept; one damaged, of no use to anyone.
struct UnreadNote {
    enum class Kind { Later, Unreadable, Damaged };
    Kind kind;
    std::string path;
    std::string why;
};
// The notes of the record that can be read; unread (when given) gets the others.
std::vector<Noted> ReadNotes(const std::string& records, std::vector<UnreadNote>* unread = nullptr);
// Says once in a run that the save of a note of a later version, or of one that cannot be read now,
// is kept for later, and why (a damaged note is not said).
void SayUnreadNote(const UnreadNote& note);
// The note, opened and locked, when no running save holds it; -1 otherwise.
int LockNote(const std::string& note);
void DropNote(const std::string& note);

// What tells a folder from another under its name, or from a copy of it: its device and inode, and
// its birth time where the file system keeps one. Empty when it cannot be had.
std::string FolderIdentity(const std::string& folder);

// Whose a set folder is by its owner file: the note's (its secret read whole there); another's (a
// file read whole with another secret, none, or anything but a file); or not known now, the file
// cannot be read (why, when given, says so).
enum class SetOwner { Ours, Other, Unknown };
SetOwner OwnerOfSet(const RecordEntry& entry, std::string* why = nullptr);
// The set folder holds the owner file with the recorded secret.
bool OwnedSet(const RecordEntry& entry);
// Whose the set of a note's name in folder where is.
SetOwner SetStandsIn(const RecordEntry& recorded, const std::string& where, std::string* why = nullptr);
// Whether a folder is the one a save was cut in, by the identity its note recorded.
bool IsFolderOfNote(const RecordEntry& entry, const std::string& folder);
// Says once in a run that a note (or, for a copy's set, which has none of its own, that set) stays
// because its work could not be done in folder, and why: the start and the opens say it alike.
void KeptBecause(const std::string& note, const std::string& folder, const std::string& why);
// The notes of sets made inside a set folder now gone (a project save's data zip is saved in the
// project save's set): nothing of them can be left.
void DropNestedNotes(const std::vector<Noted>& notes, const std::string& setFolder);

// Settles the set of a note (recorded) in the folder where it stands now (at), unless a running
// save holds it. spend: at is the folder the save was cut in, and the note goes (now, or with the
// caller when removeLater is given); otherwise at is a copy of it, finished as well, and the note
// stays for the folder itself. turnHeld: the caller holds at's turn; otherwise the turn is taken
// when free (a commit holding it settles the folder's sets itself). removeLater: the set's moves
// are made without a sync and the sets to remove once they are on disk are added to it, the note
// left to the caller. True when settled.
bool SettleNoteAt(const std::string& note, const RecordEntry& recorded, const std::string& at,
                  const std::string& records, bool turnHeld, bool spend,
                  std::vector<std::string>* removeLater = nullptr);

// Settles the recorded sets found in a folder (there now, under whatever name: by the record's
// path or by their secret) that no running save holds, and (logUnknown) names in the log what
// only looks like a set there.
void SettleFolder(const std::string& where, const std::string& records, bool turnHeld,
                  bool logUnknown = true);

} // namespace platform
