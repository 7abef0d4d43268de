// The claims of a drop folder that several loaders share (processes on one
// machine or on several machines that mount the folder). A loader claims a
// file by renaming it into "<folder>/.claimed/<host>-<pid>/" under its name
// within the folder before it reads it; a rename is atomic, so exactly one
// loader gets each file, and a file still in the folder is one nobody has.
// After the file's rows are committed the loader moves it on (the done
// folder); when its load fails the file goes back into the folder. A loader
// that died leaves its claim folder behind: such stale claims go back into
// the folder at the start of the next run, when the owner is a process of
// this machine that no longer runs, or, for any owner, when the claim folder
// was last changed more than a given number of minutes ago.
#pragma once

#include <string>
#include <system_error>
#include <vector>

namespace lw {

class TFolderClaims {
public:
    // The folder's name inside a shared folder.
    static constexpr const char* kClaimFolder = ".claimed";

    explicit TFolderClaims(std::string folder);

    // "<host>-<pid>" of this process (a host name's "/" becomes "_").
    static std::string OwnerName();
    // "<folder>/.claimed/<host>-<pid>/".
    std::string OwnClaimFolder() const;

    // Renames "<folder>/<name>" into this loader's claim folder (its
    // subfolders made as needed); the claimed path, or empty when the file
    // is no longer in the folder (another loader has it). Other failures raise.
    std::string Claim(const std::string& name) const;
    // Moves a claimed file back to "<folder>/<name>"; a file that arrived
    // under that name meanwhile is kept and this one takes the first free
    // "name.N.ext". Raises when the move fails.
    void Return(const std::string& claimedPath, const std::string& name) const;
    // Returns the files of stale claim folders (see above; 0 minutes checks
    // owners on this machine only) and removes those folders; the names
    // returned, within the folder.
    std::vector<std::string> ReturnStale(int staleMinutes) const;
    // Removes this loader's claim folder when it is empty (".claimed" stays).
    void RemoveOwnClaimFolderWhenEmpty() const;

    // Whether a claim folder's owner is gone: the owner "<host>-<pid>" is on
    // this host and no process has that id, or the folder is older than the
    // minutes (when minutes > 0). This process's own folder never is.
    static bool IsStale(const std::string& ownerName, long long ageMinutes, int staleMinutes);

private:
    std::string folder_;  // ends with "/"
};

// Moves file into folder under name, never replacing a file that is there:
// a taken name becomes "name.N.ext" ("people-03.1.nt"). The path it went to
// is put in moved.
std::error_code MoveWithoutOverwriting(const std::string& file, const std::string& folder, const std::string& name,
                                       std::string& moved);

}  // namespace lw
